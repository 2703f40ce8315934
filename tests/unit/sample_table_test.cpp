// A sample read by the first pass of a link and appended by the second:
// the copy gives exactly the bytes the first pass measured, even when the
// file changed in between.
#include "formats/sample_table.h"

#include <gtest/gtest.h>

#include "core/run.h"
#include "platform/console.h"
#include "platform/file.h"
#include "support/appended_pcm.h"
#include "support/fatal.h"
#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex {
namespace {

// Measures `first`, then appends the file after it was rewritten as `second`.
test::Appended measure_then_append(const std::string& first, const std::string& second) {
  test::Sandbox box;
  box.write("S.PC8", first);
  const std::string path = (box.path() / "S.PC8").string();
  std::array<std::uint8_t, kSampleHeadBytes> head{};
  std::vector<std::uint8_t> buffer(256);
  StringConsole console;
  auto file = File::open_read(path);
  SampleFile sample = open_sample(*file, "S.PC8", head);
  const SampleReader& reader = sample_reader(sample);
  const ToneEntry tone = reader.read_tone(sample, 0, buffer, console);
  box.write("S.PC8", second);  // the same file, rewritten in place
  return test::appended_pcm(reader, sample, tone.size, buffer);
}

TEST(SampleStream, ExactlyTheMeasuredBytes) {
  const std::string first = test::tone_bytes(1000, 1);
  const std::string longer = test::tone_bytes(1400, 2);
  auto got = measure_then_append(first, longer);
  EXPECT_FALSE(got.error);
  EXPECT_EQ(got.bytes, longer.substr(0, 1000));

  const std::string fpv = test::fpv_file(first, 0, 0, 3, 1);
  got = measure_then_append(fpv, test::fpv_file(longer, 0, 0, 3, 1));
  EXPECT_FALSE(got.error);
  EXPECT_EQ(got.bytes, longer.substr(0, 1000));
}

TEST(SampleStream, ASampleThatShrankIsAReadErrorNamingIt) {
  const std::string first = test::tone_bytes(1000, 1);
  for (const auto& [before, after] : {std::pair{first, first.substr(0, 600)},
                                      std::pair{test::fpv_file(first, 0, 0, 3, 1),
                                                test::fpv_file(first.substr(0, 600), 0, 0, 3, 1)}}) {
    const auto got = measure_then_append(before, after);
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.error->code, ERR_READ);
    EXPECT_EQ(got.error->detail.value, "S.PC8");
    EXPECT_EQ(got.bytes, first.substr(0, 600));
  }
}

}  // namespace
}  // namespace korvex
