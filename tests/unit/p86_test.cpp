#include <gtest/gtest.h>

#include "convert/convert_command.h"
#include "formats/p86_header.h"
#include "formats/pzi_header.h"
#include "shell/errors.h"
#include "shell/messages.h"
#include "support/fixtures.h"

namespace korvex {
namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(P86Header, InitAndCheck) {
  std::vector<std::uint8_t> h(1616, 0xEE);
  init_p86_header(h);
  const std::vector<std::uint8_t> start = {0x50, 0x43, 0x4D, 0x38, 0x36, 0x20, 0x44, 0x41, 0x54, 0x41, 0x0A, 0x00, 0x02};
  EXPECT_EQ(std::vector<std::uint8_t>(h.begin(), h.begin() + 13), start);
  EXPECT_TRUE(std::all_of(h.begin() + 13, h.begin() + 1552, [](auto b) { return b == 0; }));
  EXPECT_NO_THROW(check_p86_header(h));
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
    h[10] = 0x1A;
    h[11] = 0xFF;
    h[12] = c.version;
    try {
      check_p86_header(h);
      EXPECT_FALSE(c.reason) << c.magic << int(c.version);
    } catch (const FatalError& e) {
      ASSERT_TRUE(c.reason) << c.magic << int(c.version);
      EXPECT_EQ(e.code, ERR_BAD_P86);
      EXPECT_EQ(e.detail.value, *c.reason);
    }
  }
}

TEST(P86ToPzi, TopsFromStarts) {
  const auto p86 = bytes(test::p86_bank({{0, {1552, 100}}, {2, {1652, 200}}, {5, {1552 + 300, 40960}}}, 0));
  std::vector<std::uint8_t> pzi(2400);
  init_pzi_header(pzi);
  StringConsole console;
  p86_to_pzi_entries(p86, pzi, console);
  EXPECT_EQ(get_tone_entry(pzi, 0), (ToneEntry{0, 100, kNoLoop, kNoLoop, 16540}));
  EXPECT_EQ(get_tone_entry(pzi, 1), ToneEntry{});
  EXPECT_EQ(get_tone_entry(pzi, 2), (ToneEntry{100, 200, kNoLoop, kNoLoop, 16540}));
  EXPECT_EQ(get_tone_entry(pzi, 5), (ToneEntry{300, 40960, kNoLoop, kNoLoop, 16540}));
  EXPECT_EQ(console.output(), "");
}

TEST(P86ToPzi, OtherLayoutsKeepTheirOwnData) {
  // Tone 1 stored before tone 0, with a gap.
  const auto p86 = bytes(test::p86_bank({{0, {1552 + 500, 100}}, {1, {1552, 50}}}, 0));
  std::vector<std::uint8_t> pzi(2400);
  init_pzi_header(pzi);
  StringConsole console;
  p86_to_pzi_entries(p86, pzi, console);
  EXPECT_EQ(get_tone_entry(pzi, 0).top, 500u);
  EXPECT_EQ(get_tone_entry(pzi, 1).top, 0u);
}

TEST(P86ToPzi, StartInsideHeaderAndHighSlots) {
  std::vector<std::uint8_t> pzi(2400);
  StringConsole console(ConsoleOptions{Charset::Utf8, true});
  const auto high = bytes(test::p86_bank({{0, {1552, 1}}, {128, {1553, 5}}, {255, {1558, 5}}}, 0));
  p86_to_pzi_entries(high, pzi, console);
  EXPECT_EQ(console.output(), "\033[33mWarning:\033[37m" + std::string(msg::kP86HighTonesDropped) + "\n");

  const auto bad = bytes(test::p86_bank({{3, {1551, 1}}, {4, {0, 0}}}, 0));
  try {
    p86_to_pzi_entries(bad, pzi, console);
    ADD_FAILURE();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code, ERR_BAD_P86);
    EXPECT_EQ(e.detail.value, msg::kP86StartInHeader);
  }
  // A start inside the header counts only for a slot that holds a tone.
  EXPECT_NO_THROW(p86_to_pzi_entries(bytes(test::p86_bank({{3, {7, 0}}}, 0)), pzi, console));
}

class PziToP86 : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> convert(const std::map<int, test::Slot>& slots) {
    const auto pzi = bytes(test::pzi_bank(slots));
    std::vector<std::uint8_t> p86(1616);
    init_p86_header(p86);
    pzi_to_p86_entries(p86, pzi);
    return p86;
  }
};

TEST_F(PziToP86, StartsAndTotal) {
  const auto p86 = convert({{0, {0, 100, 1, 2, 16540}}, {1, {77, 0, 0, 0, 16540}}, {2, {100, 200, 0, 0, 0}}});
  EXPECT_EQ(get_p86_slot(p86, 0).start, 1552u);
  EXPECT_EQ(get_p86_slot(p86, 0).size, 100u);
  EXPECT_EQ(get_p86_slot(p86, 1).start, 0u);  // size 0: the slot stays zero
  EXPECT_EQ(get_p86_slot(p86, 2).start, 1652u);
  EXPECT_EQ(get_p86_slot(p86, 2).size, 200u);  // rate 0 does not matter
  EXPECT_EQ(p86[13] | (p86[14] << 8) | (p86[15] << 16), 1852);
}

TEST_F(PziToP86, OverflowAtTheBoundary) {
  const std::uint32_t limit = 16777215 - 1552;  // 16,775,663
  const auto p86 = convert({{0, {0, limit - 1000, 0, 0, 1}}, {127, {0, 1000, 0, 0, 1}}});
  EXPECT_EQ(p86[13] | (p86[14] << 8) | (p86[15] << 16), 16777215);
  for (const auto& slots : std::vector<std::map<int, test::Slot>>{
           {{0, {0, limit - 1000, 0, 0, 1}}, {127, {0, 1001, 0, 0, 1}}},
           {{0, {0, 0xFFFFFFFF, 0, 0, 1}}},
           {{0, {0, 0x80000000, 0, 0, 1}}, {1, {0, 0x80000000, 0, 0, 1}}},  // no wrap of the sum
       }) {
    try {
      convert(slots);
      ADD_FAILURE();
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code, ERR_P86_OVERFLOW);
      EXPECT_EQ(e.detail.value, "");
    }
  }
}

}  // namespace
}  // namespace korvex
