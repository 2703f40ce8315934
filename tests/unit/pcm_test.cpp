#include "formats/pcm.h"

#include <gtest/gtest.h>

#include "platform/output_file.h"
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
  std::vector<std::uint8_t> all(256 + 13);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  auto block = all;
  flip_sign_block(block);  // whole words and a tail
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(block[i], flip_sign(all[i]));
  flip_sign_block(block);
  EXPECT_EQ(block, all);
}

class CopyPcm : public ::testing::Test {
 protected:
  std::string copy(const std::string& source_bytes, std::uint64_t skip, PcmForm form) {
    test::ByteFile source(source_bytes);
    auto target = OutputFile::create((box_.path() / "out").string());
    EXPECT_TRUE(source.file().seek(skip));
    std::vector<std::uint8_t> buffer(8194);
    copy_pcm(source.file(), target->file(), buffer, 8192, form);  // several chunks per source
    EXPECT_TRUE(target->commit());
    return box_.read("out");
  }
  test::Sandbox box_;
};

TEST_F(CopyPcm, WholeSourceFromItsPosition) {
  const std::string data = test::tone_bytes(20000, 3);
  EXPECT_EQ(copy(data, 0, PcmForm::PN), test::flipped(data));
  EXPECT_EQ(copy(data, 0, PcmForm::PP), data);
  EXPECT_EQ(copy(data, 256, PcmForm::PN), test::flipped(data.substr(256)));
  EXPECT_EQ(copy(data, 20000, PcmForm::PN), "");
  const std::string exact = test::tone_bytes(16384, 4);
  EXPECT_EQ(copy(exact, 0, PcmForm::PN), test::flipped(exact));
}

}  // namespace
}  // namespace korvex
