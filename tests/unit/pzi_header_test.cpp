/*
 * Checks the PZI bank header in both directions: bytes laid out by hand go through the decoder,
 * while single entries and a bank are encoded and read back. The header tests share no state, as
 * each fills its own buffer first, with zeros or with 0xAA. The last test needs no header and
 * checks the loop predicates of a tone entry directly.
 */
#include "formats/pzi_header.h"

#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/run.h"
#include "support/fatal.h"

namespace korvex {
namespace {

// The rest of the header stays zero, so every slot has rate 0 and decodes as no tone. A magic
// longer than four bytes runs on into the bytes after it.
std::vector<std::uint8_t> header_with(std::string_view magic) {
  std::vector<std::uint8_t> h(WorkBuffers::kPziHeaderSize, 0);
  std::copy(magic.begin(), magic.end(), h.begin());
  return h;
}

// The buffer starts as 0xAA so that zeros found afterwards must have been written by
// init_pzi_header. Slot 127 is the last: it starts at 32 + 18 * 127 = 2318 and ends at 2336.
TEST(PziHeader, InitAndRoundTrip) {
  std::vector<std::uint8_t> h(WorkBuffers::kPziHeaderSize, 0xAA);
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
    const auto h = header_with(c.magic);
    const auto error = test::fatal_error_of([&] { decode_pzi_header(h); });
    ASSERT_EQ(error.has_value(), c.reason.has_value()) << c.magic;
    if (!error) continue;
    EXPECT_EQ(error->code, ERR_BAD_PZI);
    EXPECT_EQ(error->detail.value, *c.reason);
  }
}

TEST(PziHeader, FlagsComeFromRateAlone) {
  auto h = header_with("PZI1");
  put_tone_entry(h, 0, ToneEntry{5, 100, 0, 0, 0});  // data but rate 0: no tone
  put_tone_entry(h, 1, ToneEntry{0, 0, 0, 0, 1});    // size 0 but a rate: a tone
  const PziBank bank = decode_pzi_header(h);
  const ToneUsedTable used = bank.tone_used();
  EXPECT_FALSE(bank.tone(0));
  EXPECT_EQ(bank.slots[0].size, 100u);  // kept: the conversion to .P86 reads it
  EXPECT_EQ(used[0], 0);
  EXPECT_EQ(used[1], 1);
  EXPECT_EQ(std::count(used.begin(), used.end(), 1), 1);
}

// The 0xAA fill would show up as a non-empty tone in a slot that the encoder skipped, and the
// comparison of all slots would fail.
TEST(PziHeader, EncodeWritesEverySlotOfTheBank) {
  PziBank bank;
  bank.slots[3] = ToneEntry{10, 20, kNoLoop, 5, 8000};
  std::vector<std::uint8_t> h(WorkBuffers::kPziHeaderSize, 0xAA);
  encode_pzi_header(bank, h);
  EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "PZI1");
  EXPECT_EQ(decode_pzi_header(h).slots, bank.slots);
}

// The loop rules that every command asks of a tone.
TEST(ToneEntry, LoopRules) {
  struct Case {
    std::uint32_t start, end, size;
    bool has_loop, both_points, inside;
  };
  // The last column is true only for start < end <= size. With 100 bytes, 10 to 100 fits, 10 to
  // 101 runs one byte over, 50 to 50 is empty and 60 to 20 runs backwards.
  const std::vector<Case> cases = {
      {kNoLoop, kNoLoop, 100, false, false, false},
      {kNoLoop, 20, 100, true, false, false},  // one field alone still loops
      {7, kNoLoop, 100, true, false, false},
      {10, 90, 100, true, true, true},
      {10, 100, 100, true, true, true},
      {10, 101, 100, true, true, false},
      {50, 50, 100, true, true, false},
      {60, 20, 100, true, true, false},
      {0, 0, 0, true, true, false},
  };
  for (const auto& c : cases) {
    const ToneEntry tone{0, c.size, c.start, c.end, 16540};
    EXPECT_EQ(tone.has_loop(), c.has_loop) << c.start << " " << c.end;
    EXPECT_EQ(tone.has_both_loop_points(), c.both_points) << c.start << " " << c.end;
    EXPECT_EQ(tone.loop_inside_data(), c.inside) << c.start << " " << c.end;
  }
}

}  // namespace
}  // namespace korvex
