/*
 * Tests the P86 bank header and the conversion of banks between P86 and PZI. Decoding checks the
 * magic and version and yields a bank of starts and sizes; converting then turns starts, counted
 * from the beginning of the file, into tops counted from the first data byte, or the other way
 * round. The header takes 1552 bytes, so that number is the offset between the two. Faults end in
 * a fatal error with a code, while dropped tones only give a warning on the console.
 */
#include <gtest/gtest.h>

#include "commands/convert_command.h"
#include "formats/p86_header.h"
#include "formats/pzi_header.h"
#include "core/messages.h"
#include "core/run.h"
#include "support/fatal.h"
#include "support/fixtures.h"

namespace korvex {
namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

P86Bank p86_of(const std::map<int, test::P86Tone>& slots) {
  return decode_p86_header(bytes(test::p86_bank(slots, 0)));
}

TEST(P86Header, InitAndCheck) {
  // Filled with 0xEE beforehand, so that a byte which init_p86_header failed to set would show up
  // in the comparisons.
  std::vector<std::uint8_t> h(WorkBuffers::kP86HeaderSize, 0xEE);
  init_p86_header(h);
  const std::vector<std::uint8_t> start = {0x50, 0x43, 0x4D, 0x38, 0x36, 0x20, 0x44, 0x41, 0x54, 0x41, 0x0A, 0x00, 0x02};
  EXPECT_EQ(std::vector<std::uint8_t>(h.begin(), h.begin() + 13), start);
  EXPECT_TRUE(std::all_of(h.begin() + 13, h.begin() + 1552, [](auto b) { return b == 0; }));
  EXPECT_NO_THROW(decode_p86_header(h));
}

TEST(P86Header, Validation) {
  struct Case {
    std::string magic;
    std::uint8_t version;
    std::optional<std::string_view> reason;
  };
  const std::vector<Case> cases = {
      {"PCM86 DATA", 1, std::nullopt},
      {"PCM86 DATA", 2, std::nullopt},
      {"PCM86 DATA", 0, msg::kP86BadVersion},
      {"PCM86 DATA", 3, msg::kP86BadVersion},
      {"pcm86 data", 2, msg::kP86NotP86},
      {std::string("PCM86 DAT\0", 10), 2, msg::kP86NotP86},
      {"PCM86 DATX", 9, msg::kP86NotP86},  // the magic decides first
  };
  for (const auto& c : cases) {
    auto h = bytes(test::p86_bank({{200, {1, 2}}}, 12345));  // slots above 127 and the total are not looked at
    std::copy(c.magic.begin(), c.magic.end(), h.begin());
    // Bytes 10 and 11 get values other than those init_p86_header writes, and the valid cases must
    // still pass: only the magic and the version are checked.
    h[10] = 0x1A;
    h[11] = 0xFF;
    h[12] = c.version;
    const auto error = test::fatal_error_of([&] { decode_p86_header(h); });
    ASSERT_EQ(error.has_value(), c.reason.has_value()) << c.magic << int(c.version);
    if (!error) continue;
    EXPECT_EQ(error->code, ERR_BAD_P86);
    EXPECT_EQ(error->detail.value, *c.reason);
  }
}

TEST(P86ToPzi, TopsFromStarts) {
  StringConsole console;
  // Each top is the start less 1552, so slot 2 gets 1652 - 1552 = 100. P86 tones come out with no
  // loop and at 16540 Hz, and a slot without a tone stays a default entry.
  const PziBank pzi = p86_to_pzi_entries(p86_of({{0, {1552, 100}}, {2, {1652, 200}}, {5, {1552 + 300, 40960}}}), console);
  EXPECT_EQ(pzi.slots[0], (ToneEntry{0, 100, kNoLoop, kNoLoop, 16540}));
  EXPECT_EQ(pzi.slots[1], ToneEntry{});
  EXPECT_EQ(pzi.slots[2], (ToneEntry{100, 200, kNoLoop, kNoLoop, 16540}));
  EXPECT_EQ(pzi.slots[5], (ToneEntry{300, 40960, kNoLoop, kNoLoop, 16540}));
  EXPECT_EQ(console.output(), "");
}

TEST(P86ToPzi, OtherLayoutsKeepTheirOwnData) {
  // Tone 1 stored before tone 0, with a gap.
  StringConsole console;
  // Tops must come from the stored starts: adding up sizes in tone order would give tone 1 a top
  // of 100 instead of 0.
  const PziBank pzi = p86_to_pzi_entries(p86_of({{0, {1552 + 500, 100}}, {1, {1552, 50}}}), console);
  EXPECT_EQ(pzi.slots[0].top, 500u);
  EXPECT_EQ(pzi.slots[1].top, 0u);
}

TEST(P86ToPzi, StartInsideHeaderAndHighSlots) {
  StringConsole console(ConsoleOptions{Charset::Utf8, false});
  // Two tones above 127 are dropped, yet the warning appears once for the bank.
  p86_to_pzi_entries(p86_of({{0, {1552, 1}}, {128, {1553, 5}}, {255, {1558, 5}}}), console);
  EXPECT_EQ(console.output(), "Warning:" + std::string(msg::kP86HighTonesDropped) + "\n");

  // 1551 is the last byte of the header, the nearest start that must be refused.
  const auto error = test::fatal_error_of([&] { p86_to_pzi_entries(p86_of({{3, {1551, 1}}, {4, {0, 0}}}), console); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, ERR_BAD_P86);
  EXPECT_EQ(error->detail.value, std::string_view(msg::kP86StartInHeader));
  // A start inside the header counts only for a slot that holds a tone.
  EXPECT_NO_THROW(p86_to_pzi_entries(p86_of({{3, {7, 0}}}), console));
}

class PziToP86 : public ::testing::Test {
 protected:
  // The header bytes that CZ writes for a bank of these slots.
  std::vector<std::uint8_t> convert(const std::map<int, test::Slot>& slots) {
    const PziBank pzi = decode_pzi_header(bytes(test::pzi_bank(slots)));
    std::vector<std::uint8_t> p86(WorkBuffers::kP86HeaderSize);
    encode_p86_header(pzi_to_p86_entries(pzi), p86);
    return p86;
  }
};

TEST_F(PziToP86, StartsAndTotal) {
  // Starts are added up from the sizes in slot order, and the slot's own top is not used: 1552 +
  // 100 = 1652 for slot 2, then 1652 + 200 = 1852 as the total. The 77 in slot 1 has no effect
  // because its size is 0.
  const auto p86 = convert({{0, {0, 100, 1, 2, 16540}}, {1, {77, 0, 0, 0, 16540}}, {2, {100, 200, 0, 0, 0}}});
  const P86Bank bank = decode_p86_header(p86);
  EXPECT_EQ(bank.slots[0].start, 1552u);
  EXPECT_EQ(bank.slots[0].size, 100u);
  EXPECT_EQ(bank.slots[1].start, 0u);  // size 0: the slot stays zero
  EXPECT_EQ(bank.slots[2].start, 1652u);
  EXPECT_EQ(bank.slots[2].size, 200u);  // rate 0 does not matter
  EXPECT_EQ(bank.total_size, 1852u);
  // The total takes three bytes from offset 13, lowest first, which is what limits a bank to
  // 16777215 bytes.
  EXPECT_EQ(p86[13] | (p86[14] << 8) | (p86[15] << 16), 1852);
}

TEST_F(PziToP86, OverflowAtTheBoundary) {
  // The largest amount of sample data, since the total includes the header. Sizes of limit - 1000
  // and 1000 just fit; 1001 is one byte too many.
  const std::uint32_t limit = 16777215 - 1552;  // 16,775,663
  const auto p86 = convert({{0, {0, limit - 1000, 0, 0, 1}}, {127, {0, 1000, 0, 0, 1}}});
  EXPECT_EQ(p86[13] | (p86[14] << 8) | (p86[15] << 16), 16777215);
  // The two sizes of 0x80000000 add up to exactly 2^32, which is 0 in 32 bits, so a sum kept in
  // that width would miss the overflow.
  for (const auto& slots : std::vector<std::map<int, test::Slot>>{
           {{0, {0, limit - 1000, 0, 0, 1}}, {127, {0, 1001, 0, 0, 1}}},
           {{0, {0, 0xFFFFFFFF, 0, 0, 1}}},
           {{0, {0, 0x80000000, 0, 0, 1}}, {1, {0, 0x80000000, 0, 0, 1}}},  // no wrap of the sum
       }) {
    const auto error = test::fatal_error_of([&] { convert(slots); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_P86_OVERFLOW);
    EXPECT_EQ(error->detail.value, "");
  }
}

}  // namespace
}  // namespace korvex
