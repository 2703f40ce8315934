/*
 * Fixes the exact text of four kinds of definition file, written from one tone bank and its table
 * of flags. The fixture fills five flagged tones that differ in loop and rate, plus one unflagged
 * slot, and each format test compares the whole output string, so tabs, padding, CRLF ends and
 * tone order all count. The last two tests cover a bank with nothing flagged and the letters that
 * choose a kind.
 */
#include "lists/definition_file.h"

#include <gtest/gtest.h>

#include "formats/pzi_header.h"

namespace korvex {
namespace {

// Tone 0: loop 70000..90000 at 16540 Hz; tone 3: no loop start; tone 12: no
// loop end at 8000 Hz; tone 100: loop 0..0 at 44100 Hz; tone 127: rate 0
// but flagged (a link from a list with an empty rate field).
class DefinitionFile : public ::testing::Test {
 protected:
  void SetUp() override {
    add(0, ToneEntry{0, 10, 70000, 90000, 16540});
    add(3, ToneEntry{0, 10, kNoLoop, 5000, 16540});
    add(12, ToneEntry{0, 10, 100, kNoLoop, 8000});
    add(100, ToneEntry{0, 0, 0, 0, 44100});
    add(127, ToneEntry{0, 10, kNoLoop, kNoLoop, 0});
    // Written straight into the bank, past add(), so its flag stays 0. No expected text below has
    // a tone 50, which shows that the flag and not the slot's content decides what is listed.
    bank_.slots[50] = ToneEntry{0, 10, 1, 2, 16540};  // in the bank, not flagged
  }
  void add(int n, const ToneEntry& e) {
    bank_.slots[n] = e;
    used_[n] = 1;
  }
  std::string format(DefinitionKind kind) { return format_definition_file(kind, "SONG", bank_, used_); }

  PziBank bank_;
  ToneUsedTable used_{};
};

TEST_F(DefinitionFile, Mmi) {
  // A loop needs both ends: tones 3 and 12 lack one and get a plain 0. Tone 100 has a real loop
  // 0..0 and keeps both numbers.
  EXPECT_EQ(format(DefinitionKind::MMI),
            "!P0\t@0,70000,90000\t\t;rate 16540Hz\r\n"
            "!P3\t@3,0\t\t\t;rate 16540Hz\r\n"
            "!P12\t@12,0\t\t\t;rate  8000Hz\r\n"
            "!P100\t@100,0,0\t\t;rate 44100Hz\r\n"
            "!P127\t@127,0\t\t\t;rate     0Hz\r\n");
}

TEST_F(DefinitionFile, Lai) {
  // Each loop point is split into a high and a low 16-bit word: 70000 = 1 * 65536 + 4464 and 90000
  // = 1 * 65536 + 24464. Four zeros stand for no loop, so tone 100's loop 0..0 looks the same as
  // none here.
  EXPECT_EQ(format(DefinitionKind::LAI),
            "'{ pzi1 = SONG }\r\n"
            "'S\tA 0,0,16540,1,4464,1,24464\r\n"
            "'S\tA 3,0,16540,0,0,0,0\r\n"
            "'S\tA 12,0,8000,0,0,0,0\r\n"
            "'S\tA 100,0,44100,0,0,0,0\r\n"
            "'S\tA 127,0,0,0,0,0,0\r\n");
}

TEST_F(DefinitionFile, Lqi) {
  EXPECT_EQ(format(DefinitionKind::LQI),
            "'% PPZ.0\t16540,1,4464,1,24464\r\n"
            "'% PPZ.3\t16540,0,0,0,0\r\n"
            "'% PPZ.12\t8000,0,0,0,0\r\n"
            "'% PPZ.100\t44100,0,0,0,0\r\n"
            "'% PPZ.127\t0,0,0,0,0\r\n");
}

TEST_F(DefinitionFile, Lzi) {
  // Loop points are eight hex digits, 70000 = $00011170, and the tone number in the file name is
  // padded to three digits.
  EXPECT_EQ(format(DefinitionKind::LZI),
            "SONG.PZI\r\n"
            "0=\t/PN /R16540 /L$00011170 $00015F90\tTEMP_000.PC8\r\n"
            "3=\t/PN /R16540\t\t\t\tTEMP_003.PC8\r\n"
            "12=\t/PN /R8000\t\t\t\tTEMP_012.PC8\r\n"
            "100=\t/PN /R44100 /L$00000000 $00000000\tTEMP_100.PC8\r\n"
            "127=\t/PN /R0\t\t\t\tTEMP_127.PC8\r\n");
}

TEST_F(DefinitionFile, EmptyBankKeepsOnlyHeaderLines) {
  // Only the flags are cleared; the bank keeps its entries.
  used_.fill(0);
  EXPECT_EQ(format(DefinitionKind::MMI), "");
  EXPECT_EQ(format(DefinitionKind::LQI), "");
  EXPECT_EQ(format(DefinitionKind::LAI), "'{ pzi1 = SONG }\r\n");
  EXPECT_EQ(format(DefinitionKind::LZI), "SONG.PZI\r\n");
}

TEST(DefinitionKindLetter, EitherCaseOthersNone) {
  EXPECT_EQ(definition_kind('p'), DefinitionKind::MMI);
  EXPECT_EQ(definition_kind('A'), DefinitionKind::LAI);
  EXPECT_EQ(definition_kind('q'), DefinitionKind::LQI);
  EXPECT_EQ(definition_kind('Z'), DefinitionKind::LZI);
  for (char c : {'\0', 'n', 'F', '1', 'X'}) EXPECT_FALSE(definition_kind(c)) << c;
}

}  // namespace
}  // namespace korvex
