#include "formats/pzi_header.h"

#include <gtest/gtest.h>

#include "shell/errors.h"
#include "shell/messages.h"

namespace korvex {
namespace {

std::vector<std::uint8_t> header_with(std::string_view magic) {
  std::vector<std::uint8_t> h(2400, 0);
  std::copy(magic.begin(), magic.end(), h.begin());
  return h;
}

TEST(PziHeader, InitAndRoundTrip) {
  std::vector<std::uint8_t> h(2400, 0xAA);
  init_pzi_header(h);
  EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "PZI1");
  EXPECT_TRUE(std::all_of(h.begin() + 4, h.begin() + 2336, [](auto b) { return b == 0; }));
  EXPECT_EQ(get_tone_entry(h, 127), ToneEntry{});

  const ToneEntry e{0x01020304, 0xFFFFFFFE, 7, kNoLoop, 44100};
  put_tone_entry(h, 9, e);
  EXPECT_EQ(get_tone_entry(h, 9), e);
  EXPECT_EQ(get_tone_entry(h, 8), ToneEntry{});
  EXPECT_EQ(h[32 + 18 * 9], 0x04);       // little-endian top
  EXPECT_EQ(h[32 + 18 * 9 + 16], 0x44);  // 44100 = 0xAC44
  EXPECT_EQ(h[32 + 18 * 9 + 17], 0xAC);
}

struct HeaderCase {
  std::string magic;
  std::optional<std::string_view> reason;  // nullopt: accepted
};

TEST(PziHeader, Validation) {
  const std::vector<HeaderCase> cases = {
      {"PZI0", std::nullopt},
      {"PZI1\xFF\xFF", std::nullopt},  // bytes 4 to 31 are never looked at
      {"PZI2", msg::kPziBadVersion},
      {"PZI ", msg::kPziBadVersion},
      {"pzi1", msg::kPziNotPzi},
      {"PZX9", msg::kPziNotPzi},  // the magic is tested before the version
  };
  for (const auto& c : cases) {
    auto h = header_with(c.magic);
    ToneUsedTable used{};
    try {
      check_pzi_header(h, used);
      EXPECT_FALSE(c.reason) << c.magic;
    } catch (const FatalError& e) {
      ASSERT_TRUE(c.reason) << c.magic;
      EXPECT_EQ(e.code, ERR_BAD_PZI);
      EXPECT_EQ(e.detail.value, *c.reason);
    }
  }
}

TEST(PziHeader, FlagsComeFromRateAlone) {
  auto h = header_with("PZI1");
  put_tone_entry(h, 0, ToneEntry{5, 100, 0, 0, 0});  // data but rate 0: no tone
  put_tone_entry(h, 1, ToneEntry{0, 0, 0, 0, 1});    // size 0 but a rate: a tone
  ToneUsedTable used;
  used.fill(1);
  check_pzi_header(h, used);
  EXPECT_EQ(used[0], 0);
  EXPECT_EQ(used[1], 1);
  EXPECT_EQ(std::count(used.begin(), used.end(), 1), 1);
}

}  // namespace
}  // namespace korvex
