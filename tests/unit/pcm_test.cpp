#include "formats/pcm.h"

#include <gtest/gtest.h>

#include "platform/output_file.h"
#include "platform/processor.h"
#include "support/byte_file.h"
#include "support/fixtures.h"

namespace korvex {
namespace {

TEST(FlipSign, Values) {
  EXPECT_EQ(flip_sign(0x00), 0x80);
  EXPECT_EQ(flip_sign(0x80), 0x00);
  EXPECT_EQ(flip_sign(0x7F), 0xFF);
  EXPECT_EQ(flip_sign(0xFF), 0x7F);
  EXPECT_EQ(flip_sign(0x01), 0x81);
  std::vector<std::uint8_t> all(1024 + 77);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // Blocks shorter than a vector step, around one and two steps, and long
  // ones, at starts off every alignment; the bytes around stay as they are.
  for (const std::size_t start : {0, 1, 5, 16, 31}) {
    for (const std::size_t size : {0, 1, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 1000}) {
      auto bytes = all;
      flip_sign_block(std::span(bytes).subspan(start, size));
      for (std::size_t i = 0; i < all.size(); ++i) {
        const bool inside = i >= start && i < start + size;
        ASSERT_EQ(bytes[i], inside ? flip_sign(all[i]) : all[i]) << "start " << start << " size " << size << " at " << i;
      }
    }
  }
}

#if defined(__x86_64__) && !defined(_WIN32)
// The flip takes the AVX2 loops exactly where the processor has AVX2, so
// the tests above run them (and their tails) on such a machine.
TEST(FlipSign, TakesAvx2WhereTheProcessorHasIt) {
  __builtin_cpu_init();
  EXPECT_EQ(processor_runs_avx2(), __builtin_cpu_supports("avx2") != 0);
}
#endif

class CopyPcm : public ::testing::Test {
 protected:
  // Copies the source from `offset` through small buffers, so that every
  // copy takes several reads and several blocks.
  std::string copy(const std::string& source_bytes, std::uint64_t offset, PcmForm form) {
    test::ByteFile source(source_bytes);
    auto target = OutputFile::create((box_.path() / "out").string());
    std::vector<std::uint8_t> stage(kPageBytes);
    BlockWriter writer(target->file(), stage);
    copy_pcm(source.file(), offset, writer, form);
    writer.finish();
    EXPECT_TRUE(target->commit());
    return box_.read("out");
  }
  test::Sandbox box_;
};

TEST_F(CopyPcm, WholeSourceFromItsOffset) {
  const std::string data = test::tone_bytes(20000, 3);
  EXPECT_EQ(copy(data, 0, PcmForm::PN), test::flipped(data));
  EXPECT_EQ(copy(data, 0, PcmForm::PP), data);
  EXPECT_EQ(copy(data, 256, PcmForm::PN), test::flipped(data.substr(256)));
  EXPECT_EQ(copy(data, 2336, PcmForm::PN), test::flipped(data.substr(2336)));
  EXPECT_EQ(copy(data, 20000, PcmForm::PN), "");
  const std::string exact = test::tone_bytes(16384, 4);
  EXPECT_EQ(copy(exact, 0, PcmForm::PN), test::flipped(exact));
}

// Ranges read straight into the stage of a writer, across several blocks.
TEST_F(CopyPcm, RangesStraightIntoTheStage) {
  const std::string data = test::tone_bytes(30000, 6);
  test::ByteFile source(data);
  struct Case {
    std::uint64_t offset, count;
    bool whole;
  };
  for (const auto& c : std::vector<Case>{{0, 30000, true}, {2336, 9000, true}, {29999, 1, true}, {100, 0, true},
                                         {29000, 2000, false}}) {
    auto target = OutputFile::create((box_.path() / "range").string());
    std::vector<std::uint8_t> stage(kPageBytes);
    BlockWriter writer(target->file(), stage);
    writer.put(std::vector<std::uint8_t>(3, 0x55));  // the stage does not start empty
    EXPECT_EQ(writer.put_from(source.file(), c.offset, c.count, true), c.whole) << c.offset;
    writer.finish();
    ASSERT_TRUE(target->commit());
    const auto from = std::min<std::uint64_t>(c.offset, data.size());
    EXPECT_EQ(box_.read("range"), "UUU" + test::flipped(data.substr(from, c.count))) << c.offset;
  }
}

// Ranges that start and end anywhere: the bytes handed over are exactly
// the range.
TEST(ReadPcm, ExactRanges) {
  const std::string data = test::tone_bytes(30000, 5);
  test::ByteFile source(data);
  std::vector<std::uint8_t> buffer(2 * kPageBytes);
  struct Case {
    std::uint64_t offset, count;
    bool whole;
  };
  for (const auto& c : std::vector<Case>{{0, 30000, true},  {2336, 1000, true}, {4095, 8194, true},
                                         {8192, 8192, true}, {29999, 1, true},   {100, 0, true},
                                         {29000, 2000, false}, {40000, 5, false}}) {
    std::string got;
    const bool whole = read_pcm(source.file(), c.offset, c.count, buffer,
                                [&](std::span<std::uint8_t> d) { got.append(d.begin(), d.end()); });
    EXPECT_EQ(whole, c.whole) << c.offset;
    const auto from = std::min<std::uint64_t>(c.offset, data.size());
    EXPECT_EQ(got, data.substr(from, c.count)) << c.offset;
  }
}

}  // namespace
}  // namespace korvex
