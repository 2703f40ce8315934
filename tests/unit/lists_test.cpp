/*
 * Feeds small list files to the two line parsers, parse_lfi_line and parse_lzi_line, and checks
 * what each call returns or which error it raises. A call passes over lines that do not count and
 * returns the next one that does, or the end, so the tests call again on one reader until the list
 * is used up. The LZI parser also carries state from line to line in its caller's variables: the
 * last file name and the table of tones already used.
 */
#include <gtest/gtest.h>

#include "lists/lfi_list.h"
#include "lists/lzi_list.h"
#include "core/errors.h"
#include "core/messages.h"
#include "support/byte_file.h"
#include "support/fatal.h"

namespace korvex {
namespace {

// A written -2 or $FFFFFFFE comes out equal to this mark, while -1 gives 0xFFFFFFFF and counts as
// a given value.
constexpr std::uint32_t NG = kLoopNotGiven;

struct LfiCase {
  std::string list;
  std::vector<LfiLine> lines;
};

// Only a '#' in the first column starts a line that counts, and a comma after the name makes it
// WithNumbers. Blanks in the name are kept, an empty rate is 0 and values after the third are
// ignored. Rates keep 16 bits: 73806 - 65536 = 8270.
TEST(LfiList, Lines) {
  using R = LfiLine::Result;
  // Past column 80 the line goes on: the rate there counts.
  const std::string long_line = "#" + std::string(75, 'a') + "/KICK01.WAV,16000\n#B.PC8,8000\n";
  const std::vector<LfiCase> cases = {
      {"#MYBANK\r\n#PIANO.PC8,16540\r\n", {{R::NameOnly, "MYBANK"}, {R::WithNumbers, "PIANO.PC8", 16540, NG, NG}}},
      {"#HIT.FPV,8270,$100,$1FF\n#HIT.FPV,,$100\n#BASS\n",
       {{R::WithNumbers, "HIT.FPV", 8270, 256, 511}, {R::WithNumbers, "HIT.FPV", 0, 256, NG},
        {R::NameOnly, "BASS"}}},
      {";remark\n  #not\n\n# SP.PC8 ,1\n", {{R::WithNumbers, " SP.PC8 ", 1, NG, NG}}},
      {",#x\n#,5\n", {{R::WithNumbers, "", 5, NG, NG}}},
      {"#A,73806\n#A,65534\n", {{R::WithNumbers, "A", 8270, NG, NG}, {R::WithNumbers, "A", 0xFFFE, NG, NG}}},
      {"#A,1,-2,-1\n#A,1,$FFFFFFFE,$FFFFFFFF\n",
       {{R::WithNumbers, "A", 1, NG, 0xFFFFFFFF}, {R::WithNumbers, "A", 1, NG, 0xFFFFFFFF}}},
      {"#A,1,2,3,4\n", {{R::WithNumbers, "A", 1, 2, 3}}},
      {"#A, 7, $10\n", {{R::WithNumbers, "A", 7, 0, NG}}},  // a blank before '$' reads as 0
      {long_line,
       {{R::WithNumbers, std::string(75, 'a') + "/KICK01.WAV", 16000, NG, NG}, {R::WithNumbers, "B.PC8", 8000, NG, NG}}},
      {"no bank line\n", {}},
  };
  // Lines that could be meant as sample lines, passed over as remarks, come
  // with the next line that counts.
  {
    test::ByteFile f("#BANK\nSINE.PC8\n; a remark\n\n  \n#A.PC8\n");
    FileReader reader(f.file());
    // Carried through the calls by reference and counted from 1, passed-over lines included; hence
    // sample.line is 6 below.
    std::size_t line_number = 0;
    EXPECT_TRUE(parse_lfi_line(reader, line_number).remarks.empty());
    const LfiLine sample = parse_lfi_line(reader, line_number);
    // Of the four lines between the two '#' lines only SINE.PC8 is reported: the ';' line, the
    // empty one and the one of blanks cannot be meant as samples.
    const std::vector<LfiLine::Remark> remarks = {{2, "SINE.PC8"}};
    EXPECT_EQ(sample.remarks, remarks);
    EXPECT_EQ(sample.line, 6u);
  }
  for (const auto& c : cases) {
    test::ByteFile f(c.list);
    FileReader reader(f.file());
    // Wanted NameOnly lines leave their numbers out, so the defaults of LfiLine are compared too.
    for (const auto& want : c.lines) {
      const LfiLine got = parse_lfi_line(reader);
      EXPECT_EQ(got.result, want.result) << c.list;
      EXPECT_EQ(got.name, want.name) << c.list;
      EXPECT_EQ(got.rate, want.rate) << c.list;
      EXPECT_EQ(got.loop_start, want.loop_start) << c.list;
      EXPECT_EQ(got.loop_end, want.loop_end) << c.list;
    }
    // One more call must find the end, which shows that no passed-over line was returned as a
    // sample.
    EXPECT_EQ(parse_lfi_line(reader).result, LfiLine::End) << c.list;
  }
}

struct LziCase {
  std::string line;
  int tone;
  std::uint16_t rate;
  std::uint32_t loop_start, loop_end;
  PcmForm form;
  std::string name;  // "PREV" when the previous name stays
};

// Options start with '/' or '-', in either case. Text before the first option is not taken as the
// name, so "6=PIANO.PC8 /PN" keeps PREV; text after an option is taken to the line's end, even if
// options follow: "15=" gives the name "B.PC8 /R8000" and still sets the rate 8000. One separator
// stands between the loop values: with two blanks, as in "10=", the end reads as 0.
TEST(LziList, ToneLines) {
  const auto PN = PcmForm::PN;
  const auto PP = PcmForm::PP;
  const std::vector<LziCase> cases = {
      {"0=\t/PN /R16540 /L$100 $1FF\tTEMP_000.PC8", 0, 16540, 256, 511, PN, "TEMP_000.PC8"},
      {"12= PIANO.FPV", 12, kRateNotGiven, NG, NG, PP, "PIANO.FPV"},
      {"$7F=\t/r8270 /pp BASS.PC8", 127, 8270, NG, NG, PP, "BASS.PC8"},
      {"5=/PN PIANO.PC8", 5, kRateNotGiven, NG, NG, PN, "PIANO.PC8"},
      {"6=PIANO.PC8 /PN", 6, kRateNotGiven, NG, NG, PN, "PREV"},
      {"  7 = -R16000 -l$100 $1FF -pn X", 7, 16000, 256, 511, PN, "X"},
      {"8=/R 16000 /R65535 A", 8, 65535, NG, NG, PP, "16000 /R65535 A"},  // the later option wins
      {"9=/R65534 A", 9, 0xFFFE, NG, NG, PP, "A"},
      {"10=/L$100  $1FF A", 10, kRateNotGiven, 256, 0, PP, "A"},
      {"11=/L $100 $1FF A", 11, kRateNotGiven, 0, 256, PP, "A"},
      {"13=\t/L0 511\tA.PC8", 13, kRateNotGiven, 0, 511, PP, "511\tA.PC8"},
      {"14=A.PC8\t/PN", 14, kRateNotGiven, NG, NG, PN, "PREV"},
      {"15=\t/PN B.PC8 /R8000", 15, 8000, NG, NG, PN, "B.PC8 /R8000"},
      {"PIANO.PC8=", 0, kRateNotGiven, NG, NG, PP, "PREV"},
  };
  for (const auto& c : cases) {
    // An empty line and a ';' in the first column must be passed over before the tone line.
    test::ByteFile f("\n;remark\n" + c.line + "\n");
    FileReader reader(f.file());
    ToneUsedTable used{};
    // The parser changes the name only where the line gives one, so this value shows whether it
    // did.
    std::string name = "PREV";
    const LziLine got = parse_lzi_line(reader, name, used);
    EXPECT_FALSE(got.end) << c.line;
    EXPECT_EQ(got.tone, c.tone) << c.line;
    EXPECT_EQ(got.rate, c.rate) << c.line;
    EXPECT_EQ(got.loop_start, c.loop_start) << c.line;
    EXPECT_EQ(got.loop_end, c.loop_end) << c.line;
    EXPECT_EQ(got.pcm_form, c.form) << c.line;
    EXPECT_EQ(name, c.name) << c.line;
    EXPECT_EQ(used[c.tone], 1) << c.line;
    EXPECT_TRUE(parse_lzi_line(reader, name, used).end);
  }
}

// Tones run from 0 to 127, and 256 does not wrap to 0. A '-' inside a name starts an option:
// MY-PIANO is read as /P with a wrong form, MY-SONG as an unknown option. A line of blanks or an
// indented ';' is a fault here, unlike in an LFI list. "1= /L100" lacks both a loop end and a
// name, and the missing name is reported.
TEST(LziList, Faults) {
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"128=A", msg::kLziToneRange},
      {"256=A", msg::kLziToneRange},
      {"-1=A", msg::kLziToneRange},
      {"1=A\n1=B", msg::kLziToneTwice},
      {"   ", msg::kLziNoEquals},
      {"  ;x", msg::kLziNoEquals},
      {"1 A", msg::kLziNoEquals},
      {"1= MY-PIANO.PC8", msg::kLziPcmForm},
      {"1= MY-SONG.PC8", msg::kLziBadOption},
      {"1= /L-1 -1 A", msg::kLziBadOption},
      {"1= /R0 A", msg::kLziBadValue},
      {"1= /RX A", msg::kLziBadValue},
      {"1= /R $3E80 A", msg::kLziBadValue},
      {"1= /R65536 A", msg::kLziBadRate},
      {"1= /R-5 A", msg::kLziBadRate},
      {"1= A /P", msg::kLziPcmForm},
      {"1= A /", msg::kLziBadOption},
      {"1= /PX /R0 A", msg::kLziPcmForm},  // the first faulty option decides
      {"1=", msg::kLziNoFileName},         // no line has given a name yet
      {"1= A.PC8 /L100", msg::kLziNoLoopEnd},
      {"1= /L100", msg::kLziNoFileName},
  };
  for (const auto& [list, reason] : cases) {
    test::ByteFile f(list + "\n");
    FileReader reader(f.file());
    ToneUsedTable used{};
    // Empty, as at the start of a list, so that "1=" has no earlier name to fall back on.
    std::string name;
    const auto error = test::fatal_error_of([&] {
      // Reads on to the end because a fault may lie in a later line, as with the tone given twice.
      while (!parse_lzi_line(reader, name, used).end) {
      }
    });
    ASSERT_TRUE(error) << "no fault for " << list;
    EXPECT_EQ(error->code, ERR_LIST_SYNTAX) << list;
    EXPECT_EQ(error->detail.value, reason) << list;
  }
}

// A line longer than a DOS list's 80 characters is read whole: its name and
// its numbers past column 80 all count, and nothing of it becomes a line of
// its own.
TEST(LziList, LongLinesAreReadWhole) {
  const std::string dir(70, 'd');
  // The options take 25 characters and the directory 70, so the file's name starts at column 96,
  // well past 80.
  test::ByteFile f("1= /PN /R16000 /L$10 $20 " + dir + "\\KICK01.WAV\n2= /R8000 X.PC8\n");
  FileReader reader(f.file());
  ToneUsedTable used{};
  std::string name;
  const LziLine first = parse_lzi_line(reader, name, used);
  EXPECT_EQ(first.tone, 1);
  EXPECT_EQ(first.rate, 16000);
  EXPECT_EQ(first.loop_end, 0x20u);
  // Checked before the next call, which overwrites the name.
  EXPECT_EQ(name, dir + "\\KICK01.WAV");
  const LziLine second = parse_lzi_line(reader, name, used);
  // Had the first line been cut, its rest would have come back here in place of tone 2.
  EXPECT_EQ(second.tone, 2);
  EXPECT_EQ(name, "X.PC8");
  EXPECT_TRUE(parse_lzi_line(reader, name, used).end);
}

}  // namespace
}  // namespace korvex
