// Commands C and CZ.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace {

constexpr std::uint32_t NL = 0xFFFFFFFF;
const std::string kToPzi = ".P86 → .PZI コンバートをします。\n";
const std::string kToP86 = ".PZI → .P86 コンバートをします。\n";
// This line divides the failures: a bad tag or a header cut short ends the run before it, while
// tone positions, sizes and totals are judged after it.
const std::string kPziBuilding = "ＰＺＩヘッダー作成中\n";
const std::string kP86Building = "Ｐ８６ヘッダー作成中\n";
const std::string kRunning = "コンバート実行します。\n";

// Holds each byte value once, so a wrong conversion of even one value shows. The 44 extra bytes
// bring it to 300, the 100 + 200 that the two tones of FOO need.
std::string every_byte() {
  std::string s(256, '\0');
  for (int i = 0; i < 256; ++i) s[i] = static_cast<char>(i);
  return s + tone_bytes(44, 5);
}

// Sizes 100, 0 and 200 for tones 0, 1 and 2, back to back.
std::string foo_p86() { return p86_bank({{0, {1552, 100}}, {2, {1652, 200}}}, 1852, every_byte()); }
// What C must make of foo_p86(). Positions lose the 1552-byte .P86 header, so 1652 becomes 100;
// each converted tone gets rate 16540 and no loop, and the data go through flipped().
std::string foo_pzi() {
  return pzi_bank({{0, {0, 100, NL, NL, 16540}}, {2, {100, 200, NL, NL, 16540}}}, flipped(every_byte()));
}

// The create line comes before the header is built, so a run that fails later has already printed
// it.
std::string c_console(const std::string& in, const std::string& out) {
  return banner() + kToPzi + open_line(in) + create_line(out) + kPziBuilding + kRunning + kDone;
}
std::string cz_console(const std::string& in, const std::string& out) {
  return banner() + kToP86 + open_line(in) + create_line(out) + kP86Building + kRunning + kDone;
}

TEST(Convert, P86ToPzi) {
  struct Case {
    std::string word, name, shown, output;
  };
  // The command word works in either case, and CX still acts as C. A missing extension is added as
  // .P86 while one that was given, even .DAT, is kept; foo finds FOO.P86, but the output keeps the
  // case that was typed. A directory appears neither in the console nor in the output name.
  for (const auto& c : std::vector<Case>{{"C", "FOO", "FOO.P86", "FOO.PZI"},
                                         {"c", "FOO.P86", "FOO.P86", "FOO.PZI"},
                                         {"CX", "foo", "foo.P86", "foo.PZI"},
                                         {"C", "SUB\\FOO.P86", "FOO.P86", "FOO.PZI"},
                                         {"C", "FOO.DAT", "FOO.DAT", "FOO.PZI"}}) {
    Sandbox box;
    box.write("FOO.P86", foo_p86());
    box.write("SUB/FOO.P86", foo_p86());
    box.write("FOO.DAT", foo_p86());
    expect_console(box.run({c.word, c.name}), c_console(c.shown, c.output), 0);
    EXPECT_EQ(box.read(c.output), foo_pzi()) << c.word << " " << c.name;
    // The output goes to the current directory, not beside an input taken from SUB.
    EXPECT_FALSE(box.exists("SUB/FOO.PZI"));
  }
}

// The result must equal foo_p86() although the source has rates of 8000, 16540 and 0 and a loop of
// 5 to 6: none of these reach the .P86 bank, and a rate of 0 does not drop a tone.
TEST(Convert, PziToP86) {
  for (const auto& word : {"CZ", "cz", "cZ"}) {
    Sandbox box;
    // Tone 1 has size 0 and a rate; tone 2 has rate 0 and a size.
    box.write("FOO.PZI", pzi_bank({{0, {0, 100, 5, 6, 8000}}, {1, {0, 0, NL, NL, 16540}}, {2, {100, 200, NL, NL, 0}}},
                                  flipped(every_byte())));
    expect_console(box.run({word, "FOO"}), cz_console("FOO.PZI", "FOO.P86"), 0);
    EXPECT_EQ(box.read("FOO.P86"), foo_p86()) << word;
  }
}

TEST(Convert, RoundTrips) {
  Sandbox box;
  // 256 + 44 + 20000 bytes make 20300, exactly the 10000 and 10300 of the two tones.
  const std::string data = every_byte() + tone_bytes(20000, 9);
  const std::string pzi = pzi_bank({{0, {0, 10000, 1, 2, 8000}}, {3, {10000, 10300, NL, NL, 22050}}}, data);
  box.write("A.PZI", pzi);
  ASSERT_EQ(box.run({"CZ", "A"}).status, 0);
  // With the original moved away, the A.PZI read below can only be the one C writes.
  std::filesystem::rename(box.path() / "A.PZI", box.path() / "KEEP.PZI");
  ASSERT_EQ(box.run({"C", "A"}).status, 0);
  // Only the data after the 2336-byte header are compared, since the rates and the first tone's
  // loop do not survive the trip through .P86.
  EXPECT_EQ(box.read("A.PZI").substr(2336), data);
  EXPECT_EQ(box.read("A.P86").substr(1552), flipped(data));
  const std::string p86 = box.read("A.P86");
  std::filesystem::remove(box.path() / "A.P86");
  ASSERT_EQ(box.run({"CZ", "A"}).status, 0);
  // The second .P86 must match whole, header included: what the first CZ dropped was never in it.
  EXPECT_EQ(box.read("A.P86"), p86);
}

TEST(Convert, HighSlotsWarnButTheirDataAreCopied) {
  Sandbox box;
  // Tone 200 follows tone 0 directly: 1552 + 10 is 1562, and 20 more bytes end the file at 1582.
  // Its slot has no place in the result, yet its 20 bytes stay in the data.
  box.write("H.P86", p86_bank({{0, {1552, 10}}, {200, {1562, 20}}}, 1582, tone_bytes(30, 1)));
  expect_console(box.run({"C", "H"}), banner() + kToPzi + open_line("H.P86") + create_line("H.PZI") + kPziBuilding +
                                          warning_line("音色番号１２８～２５５は変換されません。") + kRunning + kDone,
                 0);
  EXPECT_EQ(box.read("H.PZI"), pzi_bank({{0, {0, 10, NL, NL, 16540}}}, flipped(tone_bytes(30, 1))));
}

TEST(Convert, OverflowLeavesTheOutputEmpty) {
  // The .P86 header stores the file size in three bytes, at most 16777215, and that size includes
  // the 1552 bytes of the header. This leaves 16775663 for data.
  const std::uint32_t limit = 16777215 - 1552;
  Sandbox box;
  box.write("OK.PZI", pzi_bank({{0, {0, limit, NL, NL, 1}}}, std::string(limit, '\x80')));
  expect_console(box.run({"CZ", "OK"}), cz_console("OK.PZI", "OK.P86"), 0);
  EXPECT_EQ(box.read("OK.P86").substr(13, 3), "\xFF\xFF\xFF");
  // Both tones start at 0, so the limit is passed by the sum of the sizes, one byte too many, and
  // not by the furthest end. The bank is given no data, yet the overflow is what gets reported.
  box.write("BIG.PZI", pzi_bank({{0, {0, limit, NL, NL, 1}}, {1, {0, 1, NL, NL, 1}}}));
  expect_console(box.run({"CZ", "BIG"}), banner() + kToP86 + open_line("BIG.PZI") + create_line("BIG.P86") +
                                             kP86Building +
                                             error_line(".P86のサイズをオーバーしてしまいます。", ""), 1);
  EXPECT_EQ(box.read("BIG.P86"), "");
}

TEST(Convert, BanksShorterThanTheirHeaderSaysAreRefused) {
  struct Case {
    std::string word, file, bytes;
  };
  const std::string pzi = foo_pzi(), p86 = foo_p86();
  // Apart from the first, which has a header and no data, each case misses by a single byte: 250 +
  // 51 is 301 of 300 bytes, 1652 + 201 is 1853 of 1852, and the last declares a total of 1853.
  const std::vector<Case> cases = {
      {"CZ", "X.PZI", pzi.substr(0, 2336)},
      {"CZ", "X.PZI", pzi.substr(0, pzi.size() - 1)},
      // A slot without a rate still has its size converted.
      {"CZ", "X.PZI", pzi_bank({{0, {0, 100, NL, NL, 16540}}, {5, {250, 51, NL, NL, 0}}}, flipped(every_byte()))},
      {"C", "X.P86", p86.substr(0, p86.size() - 1)},
      {"C", "X.P86", p86_bank({{0, {1552, 100}}, {2, {1652, 201}}}, 1852, every_byte())},
      {"C", "X.P86", p86_bank({{0, {1552, 100}}}, 1853, every_byte())},
  };
  for (const auto& c : cases) {
    Sandbox box;
    box.write(c.file, c.bytes);
    const bool to_p86 = c.word == "CZ";
    const std::string out = to_p86 ? "X.P86" : "X.PZI";
    expect_console(box.run({c.word, "X"}), banner() + (to_p86 ? kToP86 : kToPzi) + open_line(c.file) +
                                               create_line(out) + (to_p86 ? kP86Building : kPziBuilding) +
                                               error_line("ファイルが読み込めません。", c.file),
                   1);
    // The create line has been printed by now, but a refused bank must leave no output file.
    EXPECT_FALSE(box.exists(out));
  }
  // Slots from 128 on are not converted: where they point does not matter.
  // A size of 17 bits is read whole.
  Sandbox box;
  // 0x12345 is 74565; cut to 16 bits it would be 0x2345, or 9029, and most of the tone would be
  // lost.
  const std::string big = tone_bytes(0x12345, 7);
  box.write("H.P86", p86_bank({{0, {1552, 0x12345}}, {200, {1552, 0x200000}}}, 1552 + 0x12345, big));
  expect_console(box.run({"C", "H"}), banner() + kToPzi + open_line("H.P86") + create_line("H.PZI") + kPziBuilding +
                                          warning_line("音色番号１２８～２５５は変換されません。") + kRunning + kDone,
                 0);
  EXPECT_EQ(box.read("H.PZI"), pzi_bank({{0, {0, 0x12345, NL, NL, 16540}}}, flipped(big)));
}

TEST(Convert, InputFailures) {
  struct Case {
    std::string word, file, bytes, console;
  };
  const std::string read_error = error_line("ファイルが読み込めません。", "X.P86");
  // The console texts leave out the banner, which is added at the comparison. In turn: a header
  // one byte short, a wrong tag, a tone at 100 that lies inside the 1552-byte header, a .PZI
  // header cut at 100 bytes, and an unsupported version tag.
  const std::vector<Case> cases = {
      {"C", "X.P86", foo_p86().substr(0, 1551), kToPzi + open_line("X.P86") + create_line("X.PZI") + read_error},
      {"C", "X.P86", "pcm86 data" + foo_p86().substr(10),
       kToPzi + open_line("X.P86") + create_line("X.PZI") +
           error_line(".P86ファイルが正しくありません。", ".P86フォーマットではありません。")},
      {"C", "X.P86", p86_bank({{1, {100, 5}}}, 0, "abcde"),
       kToPzi + open_line("X.P86") + create_line("X.PZI") + kPziBuilding +
           error_line(".P86ファイルが正しくありません。", "音色データの位置がヘッダーの中を指しています。")},
      {"CZ", "X.PZI", pzi_bank({}).substr(0, 100),
       kToP86 + open_line("X.PZI") + create_line("X.P86") + error_line("ファイルが読み込めません。", "X.PZI") +
           "バンクがヘッダーの途中で終わっています。切れたファイルです。\n"},
      {"CZ", "X.PZI", pzi_bank({}, "", "PZI7"),
       kToP86 + open_line("X.PZI") + create_line("X.P86") +
           error_line(".PZIファイルが正しくありません。", "このバージョンの.PZIは対応してません。")},
  };
  for (const auto& c : cases) {
    Sandbox box;
    box.write(c.file, c.bytes);
    expect_console(box.run({c.word, "X"}), banner() + c.console, 1);
    EXPECT_EQ(box.read(c.word == "C" ? "X.PZI" : "X.P86"), "");
  }
  // A file of another kind shorter than the header the command reads
  // cannot be read as one: the read error, and the hint says what it is.
  const std::vector<Case> short_ones = {
      {"C", "X.P86", "PZI", kToPzi + open_line("X.P86") + error_line("ファイルが読み込めません。", "X.P86") +
                                "これは .PZI バンクです。.P86 には korvex CZ で変換できます。\n"},
      {"CZ", "X.PZI", "#OUT\r\n#A.PC8\r\n\r\n", kToP86 + open_line("X.PZI") + error_line("ファイルが読み込めません。", "X.PZI") +
                                             "これはリストです。バンクは korvex L でリンクできます。\n"},
      {"CZ", "X.PZI", foo_p86().substr(0, 1552), kToP86 + open_line("X.PZI") + error_line("ファイルが読み込めません。", "X.PZI") +
                                                     "これは .P86 バンクです。.PZI には korvex C で変換できます。\n"},
  };
  for (const auto& c : short_ones) {
    Sandbox box;
    box.write(c.file, c.bytes);
    expect_console(box.run({c.word, "X"}), banner() + c.console, 1);
    // Here the error comes before the create line, so no output may exist, unlike in the cases
    // above.
    EXPECT_FALSE(box.exists(c.word == "C" ? "X.PZI" : "X.P86"));
  }
}

TEST(Convert, MissingInputAndSameFile) {
  Sandbox box;
  expect_console(box.run({"C", "NONE"}), banner() + kToPzi + open_line("NONE.P86") +
                                             error_line("ファイルオープンができません。", "NONE.P86") +
                                             looked_for({"NONE.P86"}, "PMD"), 1);
  // Must stay ahead of the first write to this sandbox; it shows that a failed open creates
  // nothing.
  EXPECT_TRUE(box.files().empty());
  // CZ searches the PVI directories, split at the semicolon, after the current one, and lists each
  // place in the order tried.
  expect_console(box.run({"CZ", "NONE"}, {{"PVI", "a;b"}}),
                 banner() + kToP86 + open_line("NONE.PZI") + error_line("ファイルオープンができません。", "NONE.PZI") +
                     looked_for({"NONE.PZI", "a" + kSep + "NONE.PZI", "b" + kSep + "NONE.PZI"}),
                 1);

  // C given a .PZI bank says what it is, before it would create FOO.PZI over it.
  box.write("FOO.PZI", foo_pzi());
  expect_console(box.run({"C", "FOO.PZI"}), banner() + kToPzi + open_line("FOO.PZI") +
                                                error_line(".P86ファイルが正しくありません。", ".P86フォーマットではありません。") +
                                                "これは .PZI バンクです。.P86 には korvex CZ で変換できます。\n",
                 1);
  // A .P86 bank named .PZI is converted over itself no more than before.
  box.write("BAR.PZI", p86_bank({}, 1552));
  // Replacing the extension gives BAR.PZI again, so input and output are one file; this is refused
  // after the create line, with status 1.
  expect_console(box.run({"C", "BAR.PZI"}), banner() + kToPzi + open_line("BAR.PZI") + create_line("BAR.PZI") +
                                                error_line("入力ファイルと同じファイルには出力できません。", "BAR.PZI"),
                 1);
}

// A bank without tones is valid input and gives a .PZI that is only a header. The input is found
// in lib through PMD, but the console shows the bare name and the output lands in the current
// directory.
TEST(Convert, InputAlongPmdOutputHereHeaderOnly) {
  Sandbox box;
  box.write("lib/E.P86", p86_bank({}, 1552));
  expect_console(box.run({"C", "E"}, {{"PMD", "lib"}}), c_console("E.P86", "E.PZI"), 0);
  EXPECT_EQ(box.read("E.PZI"), pzi_bank({}));
}

}  // namespace
}  // namespace korvex::test
