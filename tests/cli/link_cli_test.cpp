// Command L: banks from .LFI and .LZI lists, byte for byte.
#include <algorithm>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace {

constexpr std::uint32_t NL = 0xFFFFFFFF;
constexpr std::size_t kPziHeaderSize = 2336;
const std::string kBuilding = "ＰＺＩヘッダー作成中";
const std::string kOpenError = "ファイルオープンができません。";
const std::string kReadError = "ファイルが読み込めません。";
const std::string kListError = ".LZIの書式が間違っています。";
const std::string kRateZero = "再生レートが 0Hz です。この音色はないものとして扱われます。";
const std::string kStartOnly = "ループ終了位置がありません。ループ開始位置だけを設定します。";
const std::string kEndOnly = "ループ開始位置がありません。ループ終了位置だけを設定します。";

const std::string kA = tone_bytes(300, 1);
const std::string kBData = tone_bytes(500, 2);
const std::string kC = tone_bytes(200, 3);
const std::string kD = tone_bytes(100, 4);

// A raw sample, an .FPV file (loop from 40, 11030 Hz), a /PP sample and
// another raw sample.
void write_samples(const Sandbox& box, const std::string& dir = "") {
  box.write(dir + "A.PC8", kA);
  box.write(dir + "B.FPV", fpv_file(kBData, 0, 40, 4, 0xFF));
  box.write(dir + "C.PPI", kC);
  box.write(dir + "D.PC8", kD);
}

const std::string kSongList =
    "; my bank\r\n#DEMO,ignored\r\n#A.PC8\r\n#B.FPV,8270\r\n#C.PPI,,$100\r\n#D.PC8,11030,-1,$50\r\n";

std::string song_bank() {
  return pzi_bank({{0, {0, 300, NL, NL, 16540}},
                   {1, {300, 500, 40, 500, 8270}},
                   {2, {800, 200, 256, NL, 0}},
                   {3, {1000, 100, NL, 0x50, 11030}}},
                  flipped(kA) + flipped(kBData) + kC + flipped(kD));
}

std::string song_console(const std::string& definition = "") {
  return banner() + kBuilding + "....\n" + list_warning("SONG.LFI", 5, kRateZero + ":C.PPI") +
         list_warning("SONG.LFI", 5, kStartOnly + ":C.PPI") + list_warning("SONG.LFI", 6, kEndOnly + ":D.PC8") + create_line("DEMO.PZI") + link_line("A.PC8") + link_line("B.FPV") +
         link_line("C.PPI") + link_line("D.PC8") + (definition.empty() ? "" : create_line(definition)) + kDone;
}

TEST(Link, LfiListWithRawFpvAndOverrides) {
  Sandbox box;
  write_samples(box);
  box.write("SONG.LFI", kSongList);
  const auto r = box.run({"L", "SONG"});
  expect_console(r, song_console(), 0);
  EXPECT_EQ(box.read("DEMO.PZI"), song_bank());
  EXPECT_EQ(box.files().size(), 6u);
}

TEST(Link, DefinitionFileNamedAfterTheBank) {
  Sandbox box;
  write_samples(box);
  box.write("SONG.LFI", kSongList);
  box.write("DEMO.PZI", pzi_bank({{9, {0, 0, NL, NL, 8000}}}));  // an older bank
  auto r = box.run({"LP", "SONG"}, {}, {"DEMO.PZI"});
  expect_console(r, song_console("DEMO.MMI"), 0);
  EXPECT_EQ(box.read("DEMO.MMI"),
            "!P0\t@0,0\t\t\t;rate 16540Hz\r\n!P1\t@1,40,500\t\t;rate  8270Hz\r\n"
            "!P2\t@2,0\t\t\t;rate     0Hz\r\n!P3\t@3,0\t\t\t;rate 11030Hz\r\n");
  r = box.run({"la", "SONG"}, {}, {"DEMO.PZI"});
  expect_console(r, song_console("DEMO.LAI"), 0);
  EXPECT_EQ(box.read("DEMO.LAI").substr(0, 18), "'{ pzi1 = DEMO }\r\n");
  r = box.run({"LQ", "SONG"}, {}, {"DEMO.PZI"});
  expect_console(r, song_console("DEMO.LQI"), 0);
  const auto before = box.files();
  for (const auto& word : {"LZ", "Lz", "L", "LX"}) {
    r = box.run({word, "SONG"}, {}, {"DEMO.PZI"});
    expect_console(r, song_console(), 0);
  }
  EXPECT_TRUE(box.added_since(before).empty());
  EXPECT_EQ(box.read("DEMO.PZI"), song_bank());
}

// The colour escapes taken out: what the UTF-8 console writes into a pipe.
std::string without_escapes(std::string text) {
  for (const std::string escape : {"\033[33m", "\033[37m", "\033[31m"}) {
    for (auto at = text.find(escape); at != std::string::npos; at = text.find(escape)) text.erase(at, escape.size());
  }
  return text;
}

// Slips in a list that build a bank the list can hardly have meant: each
// says so in a warning, and the bank is built as the list says.
TEST(Link, ListSlipsAreWarnedAbout) {
  const std::string wraps = "再生レートが 0Hz から 65535Hz の範囲外です。下位16ビットの ";
  const std::string text_after = "の値に数値でない文字が続いています。数値の部分だけを使います。";
  const std::string order = "ループ開始位置がループ終了位置と同じか後ろにあります。";
  const std::string past = "ループ終了位置が音色データの外にあります。";
  const std::string overflow = "の値が 32 ビットの範囲をこえています。";
  struct Case {
    std::string list_name, list;
    Slot slot;
    std::string warnings;
    std::string sample = "A.PC8";
  };
  const std::uint32_t n = 300;  // the size of A.PC8
  const std::vector<Case> cases = {
      {"S.LFI", "#S\n#A.PC8,,100,200\n", {0, n, 100, 200, 0}, kRateZero + ":A.PC8"},
      {"S.LFI", "#S\n#A.PC8,0\n", {0, n, NL, NL, 0}, kRateZero + ":A.PC8"},
      {"S.LFI", "#S\n#A.PC8,70000\n", {0, n, NL, NL, 4464}, wraps + "4464Hz として扱います。:A.PC8"},
      {"S.LFI", "#S\n#A.PC8,65536\n", {0, n, NL, NL, 0},
       wraps + "0Hz として扱います。:A.PC8\n" + "\033[33mWarning:\033[37m" + kRateZero + ":A.PC8"},
      {"S.LFI", "#S\n#A.PC8,-5\n", {0, n, NL, NL, 65531}, wraps + "65531Hz として扱います。:A.PC8"},
      {"S.LFI", "#S\n#A.PC8,16k\n", {0, n, NL, NL, 16}, "再生レート" + text_after + ":A.PC8"},
      {"S.LFI", "#S\n#A.PC8,8000,$10h,20 \n", {0, n, 16, 20, 8000}, "ループ開始位置" + text_after + ":A.PC8"},
      {"S.LFI", "#S\n#A.PC8,8000,200,100\n", {0, n, 200, 100, 8000}, order + ":A.PC8"},
      {"S.LFI", "#S\n#A.PC8,8000,100,100\n", {0, n, 100, 100, 8000}, order + ":A.PC8"},
      {"S.LFI", "#S\n#A.PC8,8000,0,301\n", {0, n, 0, 301, 8000}, past + ":A.PC8"},
      // A loop end of no number: /L wants "start end", so the name is read as the end.
      {"S.LZI", "S\n0=\t/PN /L100 A.PC8\n", {0, n, 100, 0, 16000}, order + ":A.PC8"},
      {"S.LZI", "S\n0=\t/PN /R16k A.PC8\n", {0, n, NL, NL, 16}, "再生レート" + text_after + ":A.PC8"},
      {"S.LZI", "S\n0=\t/PN /L$10 $20x A.PC8\n", {0, n, 16, 32, 16000}, "ループ終了位置" + text_after + ":A.PC8"},
      // Numbers past 32 bits, hexadecimal or decimal.
      {"S.LFI", "#S\n#A.PC8,$FFFFFFFFFF\n", {0, n, NL, NL, 65535}, wraps + "65535Hz として扱います。:A.PC8"},
      {"S.LFI", "#S\n#A.PC8,16000,$100000000,$200000000\n", {0, n, NL, NL, 16000},
       "ループ開始位置" + overflow + ":A.PC8\n" + "\033[33mWarning:\033[37mループ終了位置" + overflow + ":A.PC8"},
      {"S.LFI", "#S\n#A.PC8,16000,0,4294967396\n", {0, n, 0, 100, 16000},
       "ループ終了位置" + overflow + ":A.PC8"},
      {"S.LZI", "S\n0=\t/PN /L$100000000 $20 A.PC8\n", {0, n, NL, 32, 16000}, "ループ開始位置" + overflow + ":A.PC8"},
      // Half a loop: one point from the list, the other from nowhere.
      {"S.LFI", "#S\n#A.PC8,16000,100\n", {0, n, 100, NL, 16000}, kStartOnly + ":A.PC8"},
      // The other point given as -1, "no point", is from nowhere too.
      {"S.LFI", "#S\n#A.PC8,16000,-1,10\n", {0, n, NL, 10, 16000}, kEndOnly + ":A.PC8"},
      {"S.LFI", "#S\n#A.PC8,8000,$FFFFFFFF,$50\n", {0, n, NL, 0x50, 8000}, kEndOnly + ":A.PC8"},
      {"S.LFI", "#S\n#A.PC8,16000,100,-1\n", {0, n, 100, NL, 16000}, kStartOnly + ":A.PC8"},
      // The list's start with the sample's own end (B.FPV's loop ends at its
      // size, 500): after it, and past the data.
      {"S.LFI", "#S\n#B.FPV,8000,600\n", {0, 500, 600, 500, 8000}, order + ":B.FPV", "B.FPV"},
      {"S.LFI", "#S\n#B.FPV,8000,,501\n", {0, 500, 0, 501, 8000}, past + ":B.FPV", "B.FPV"},
      // What a list means as it reads gives no word.
      {"S.LFI", "#S\n#A.PC8,-1,0,300\n", {0, n, 0, 300, 65535}, ""},
      {"S.LFI", "#S\n#A.PC8,8000,-1,-1\n", {0, n, NL, NL, 8000}, ""},
      {"S.LZI", "S\n0=\t/PN /R8000/L$10 $20\tA.PC8\n", {0, n, 16, 32, 8000}, ""},
  };
  for (const auto& c : cases) {
    Sandbox box;
    write_samples(box);
    box.write(c.list_name, c.list);
    // Every warning names the list's second line.
    std::string warnings = c.warnings.empty() ? "" : "\033[33mWarning:\033[37m" + c.warnings + "\n";
    for (auto at = warnings.find("\033[37m"); at != std::string::npos; at = warnings.find("\033[37m", at + 1)) {
      warnings.insert(at + 5, list_place(c.list_name, 2));
    }
    const std::string console =
        banner() + kBuilding + ".\n" + warnings + create_line("S.PZI") + link_line(c.sample) + kDone;
    expect_console(box.run({"L", c.list_name}), console, 0);
    EXPECT_EQ(box.read("S.PZI"), pzi_bank({{0, c.slot}}, flipped(c.sample == "A.PC8" ? kA : kBData))) << c.list;
    const auto utf8 = box.run({"L", c.list_name}, {{"KORVEX_CHARSET", "utf-8"}}, {"S.PZI"});
    EXPECT_EQ(utf8.out, without_escapes(console)) << c.list;
  }
  // A bank holds 128 tones; the lines past them are said to be left out.
  Sandbox box;
  write_samples(box);
  std::string list = "#S\n";
  for (int k = 0; k < 130; ++k) list += "#D.PC8\n";
  box.write("S.LFI", list);
  const auto r = box.run({"L", "S"});
  EXPECT_EQ(r.status, 0);
  // Said at the first line left out: the list's 130th.
  const std::string dropped = sjis(std::string(128, '.') + "\n" +
                                   list_warning("S.LFI", 130, "音色は128個までです。リンクされない音色の数: 2:S.LFI") +
                                   create_line("S.PZI"));
  EXPECT_NE(r.out.find(dropped), std::string::npos);
  EXPECT_EQ(box.read("S.PZI").size(), kPziHeaderSize + 128 * kD.size());
}

TEST(Link, NotGivenKeepsTheSamplesOwnValues) {
  Sandbox box;
  write_samples(box);
  box.write("L.LFI", "#K\n#B.FPV,65534,-2,$FFFFFFFE\n#B.FPV,,$FFFFFFFF,-1\n");
  expect_console(box.run({"L", "L"}), banner() + kBuilding + "..\n" + list_warning("L.LFI", 3, kRateZero + ":B.FPV") +
                                          create_line("K.PZI") + link_line("B.FPV") +
                                          link_line("B.FPV") + kDone, 0);
  EXPECT_EQ(box.read("K.PZI"), pzi_bank({{0, {0, 500, 40, 500, 11030}}, {1, {500, 500, NL, NL, 0}}},
                                        flipped(kBData) + flipped(kBData)));
}

TEST(Link, FpvTopMovesOnlyTheSlot) {
  Sandbox box;
  write_samples(box);
  box.write("T.FPV", fpv_file(kC, 16, 0, 3, 0x01));
  box.write("L.LFI", "#K.PZI\n#A.PC8\n#T.FPV\n");
  // The top is said to move, and, apart, that the tone now runs past the
  // bank's data; the bank is as the header says all the same.
  const std::string moved = ".FPVヘッダーの先頭位置が 0 ではありません。音色の先頭位置がずれます。:T.FPV";
  const std::string past = "音色データがバンクのデータの外にはみ出しています。:T.FPV";
  expect_console(box.run({"L", "L.LFI"}), banner() + kBuilding + "..\n" + list_warning("L.LFI", 3, moved) +
                                              list_warning("L.LFI", 3, past) +
                                              create_line("K.PZI") + link_line("A.PC8") + link_line("T.FPV") + kDone,
                 0);
  EXPECT_EQ(box.read("K.PZI"),
            pzi_bank({{0, {0, 300, NL, NL, 16540}}, {1, {316, 200, NL, NL, 16540}}}, flipped(kA) + flipped(kC)));
  // Moved past the data by more than the tones after it hold: the warning
  // names its own line, not the next.
  box.write("T.FPV", fpv_file(kC, 400, 0, 3, 0x01));
  box.write("N.LFI", "#N.PZI\n#A.PC8\n#T.FPV\n#A.PC8\n");
  expect_console(box.run({"L", "N.LFI"}), banner() + kBuilding + "...\n" + list_warning("N.LFI", 3, moved) +
                                              list_warning("N.LFI", 3, past) + create_line("N.PZI") + link_line("A.PC8") +
                                              link_line("T.FPV") + link_line("A.PC8") + kDone,
                 0);
  box.write("T.FPV", fpv_file(kC, 16, 0, 3, 0x01));
  // Moved, but still inside the data: only the first word.
  box.write("M.LFI", "#M.PZI\n#T.FPV\n#A.PC8\n");
  expect_console(box.run({"L", "M.LFI"}), banner() + kBuilding + "..\n" + list_warning("M.LFI", 2, moved) +
                                              create_line("M.PZI") + link_line("T.FPV") + link_line("A.PC8") + kDone,
                 0);
}

TEST(Link, LziListOutOfOrderWithOptions) {
  Sandbox box;
  write_samples(box);
  box.write("SONG.LZI", "\r\nOUT\r\n7= A.PC8\r\n; remark\r\n3=\t/PN /R8000 B.FPV\r\n4=\t/R9000\r\n");
  const auto r = box.run({"L", "SONG"});
  expect_console(r, banner() + kBuilding + "...\n" + create_line("OUT.PZI") + link_line("A.PC8") +
                        link_line("B.FPV") + link_line("B.FPV") + kDone, 0);
  // Slots follow the tone numbers, data the list order; /PP is the default.
  EXPECT_EQ(box.read("OUT.PZI"), pzi_bank({{7, {0, 300, NL, NL, 16000}},
                                           {3, {300, 500, 40, 500, 8000}},
                                           {4, {800, 500, 40, 500, 9000}}},
                                          kA + flipped(kBData) + kBData));
}

TEST(Link, ChoiceOfList) {
  Sandbox box;
  write_samples(box);
  box.write("SONG.LFI", "#FROMLFI\n#A.PC8\n");
  box.write("SONG.LZI", "FROMLZI\n0=A.PC8\n");
  box.write("OTHER.LZI", "FROMLZI2\n0=A.PC8\n");
  box.write("SONG.TXT", "#FROMTXT\n#A.PC8\n");
  EXPECT_EQ(box.run({"L", "SONG"}).status, 0);
  EXPECT_TRUE(box.exists("FROMLFI.PZI"));
  EXPECT_EQ(box.run({"L", "other"}).status, 0);  // falls back to .LZI; raw samples at 16000 Hz
  EXPECT_EQ(get32(box.read("FROMLZI2.PZI"), 32 + 16) & 0xFFFF, 16000u);
  EXPECT_EQ(box.run({"L", "song.lzi"}).status, 0);
  EXPECT_TRUE(box.exists("FROMLZI.PZI"));
  EXPECT_EQ(box.run({"L", "SONG.TXT"}).status, 0);
  EXPECT_TRUE(box.exists("FROMTXT.PZI"));
  expect_console(box.run({"L", "OTHER.LFI"}), banner() + error_line(kOpenError, "OTHER.LFI") + looked_for({"OTHER.LFI"}), 1);
  expect_console(box.run({"L", "NOPE"}), banner() + error_line(kOpenError, "NOPE") + looked_for({"NOPE.LFI", "NOPE.LZI"}), 1);
}

struct FaultCase {
  std::string list_name, list, console;
};

TEST(Link, FaultsCreateNothing) {
  const std::vector<FaultCase> cases = {
      // Each with a line that says what is wrong and where.
      {"S.LFI", "no bank line\n",
       kBuilding + error_line(kReadError, "S.LFI") +
           "# で始まる行がありません。最初の # の行がバンクの名前で、その後の # の行がサンプルです。\n"},
      {"S.LZI", "\n\n\n", kBuilding + error_line(kReadError, "S.LZI") + "リストが空です。最初の行がバンクの名前です。\n"},
      {"S.LZI", "DEMO\n; two\n1= A.PC8\n\n1= A.PC8\n",
       kBuilding + "." + error_line(kListError, "音色番号が重複してます。") + "S.LZI:5: 1= A.PC8\n"},
      {"S.LZI", "DEMO\n1=\n", kBuilding + error_line(kListError, "ファイル名がありません。") + "S.LZI:2: 1=\n"},
      {"S.LZI", "DEMO\n1= A.PC8 /L5\n",
       kBuilding + error_line(kListError, "ループ終了位置がありません。") + "S.LZI:2: 1= A.PC8 /L5\n"},
      {"S.LFI", "#DEMO\n#A.PC8\n#MISSING.PC8\n",
       kBuilding + ".." + error_line(kOpenError, "MISSING.PC8") + looked_for({"MISSING.PC8"}, "FPD")},
      {"S.LFI", "#DEMO\n#EMPTY.PC8\n", kBuilding + "." + error_line(kReadError, "EMPTY.PC8")},
      {"S.LFI", "#DEMO\n#SHORT.FPV\n", kBuilding + "." + error_line(kReadError, "SHORT.FPV")},
  };
  for (const auto& c : cases) {
    Sandbox box;
    write_samples(box);
    box.write("EMPTY.PC8", "");
    box.write("SHORT.FPV", "FSPP" + std::string(100, '\0'));
    box.write("DEMO.PZI", "the bank of an earlier run");
    box.write(c.list_name, c.list);
    const auto before = box.files();
    expect_console(box.run({"LA", "S"}), banner() + c.console, 1);
    EXPECT_TRUE(box.added_since(before).empty()) << c.list;
  }
}

TEST(Link, At128SamplesTheRestIsIgnored) {
  Sandbox box;
  box.write("S.PC8", "0123456789");
  std::string lfi = "#BIG\n";
  std::string lzi = "BIGZ\n";
  for (int i = 0; i < 130; ++i) lfi += "#S.PC8\n";
  for (int i = 0; i < 128; ++i) lzi += std::to_string(127 - i) + "=S.PC8\n";
  lzi += "300= not even read\n";
  box.write("A.LFI", lfi);
  box.write("B.LZI", lzi);
  auto r = box.run({"L", "A"});
  EXPECT_EQ(r.status, 0);
  const std::string bank = box.read("BIG.PZI");
  EXPECT_EQ(bank.size(), 2336u + 1280u);
  EXPECT_EQ(get32(bank, 32 + 18 * 127), 1270u);
  r = box.run({"L", "B"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read("BIGZ.PZI").size(), 2336u + 1280u);
}

TEST(Link, SamplesAlongFpdAndBankInADirectory) {
  Sandbox box;
  write_samples(box, "lib/");
  box.mkdir("Out");
  box.write("S.LFI", "#OUT\\BANK\n#A.PC8\n#b.fpv\n");
  const auto r = box.run({"LA", "S"}, {{"FPD", "none;LIB"}});
  expect_console(r, banner() + kBuilding + "..\n" + create_line("OUT\\BANK.PZI") + link_line("A.PC8") +
                        link_line("b.fpv") + create_line("BANK.LAI") + kDone, 0);
  EXPECT_EQ(box.read("Out/BANK.PZI"),
            pzi_bank({{0, {0, 300, NL, NL, 16540}}, {1, {300, 500, 40, 500, 11030}}}, flipped(kA) + flipped(kBData)));
  EXPECT_TRUE(box.exists("BANK.LAI"));
}

TEST(Link, BankThatIsAnInputIsRefused) {
  const std::string same = "入力ファイルと同じファイルには出力できません。";
  Sandbox box;
  write_samples(box);
  box.write("S.LFI", "#A.PC8\n#C.PPI\n#a.pc8\n");
  expect_console(box.run({"L", "S"}), banner() + kBuilding + "..\n" + create_line("A.PC8") + error_line(same, "A.PC8"),
                 1);
  box.write("T.LFI", "#T.LFI\n#C.PPI\n");
  expect_console(box.run({"L", "T"}), banner() + kBuilding + ".\n" + create_line("T.LFI") + error_line(same, "T.LFI"),
                 1);
  // An output takes the name of the file already there under another
  // letter case: the bank B.FPV would replace the sample b.fpv.
  Sandbox fresh;
  fresh.write("b.fpv", fpv_file(kC, 0, 0, 3, 1));
  fresh.write("U.LFI", "#B.FPV\n#B.Fpv\n");
  expect_console(fresh.run({"L", "U"}), banner() + kBuilding + ".\n" + create_line("B.FPV") + error_line(same, "B.FPV"),
                 1);
  EXPECT_EQ(fresh.files().size(), 2u);
}

TEST(Link, OutputsReplaceTheirCaseVariants) {
  const std::string not_a_bank = ".PZIでないファイルは上書きできません。";
  Sandbox box;
  write_samples(box);
  box.write("S.LFI", "#song\n#A.PC8\n");
  box.write("SONG.PZI", pzi_bank({{9, {0, 0, NL, NL, 8000}}}));
  const std::string bank = pzi_bank({{0, {0, 300, NL, NL, 16540}}}, flipped(kA));
  // The bank song.PZI replaces SONG.PZI; its definition file song.MMI the
  // older Song.mmi.
  box.write("Song.mmi", "older");
  expect_console(box.run({"LP", "S"}, {}, {"SONG.PZI", "Song.mmi"}),
                 banner() + kBuilding + ".\n" + create_line("song.PZI") + link_line("A.PC8") +
                     create_line("song.MMI") + kDone, 0);
  EXPECT_EQ(box.read("SONG.PZI"), bank);
  EXPECT_EQ(box.read("Song.mmi"), "!P0\t@0,0\t\t\t;rate 16540Hz\r\n");
  EXPECT_EQ(box.files().size(), 7u);
  // A sample under another case is no bank: it is not replaced.
  box.write("kick.wav", "RIFF and more");
  box.write("K.LFI", "#KICK.WAV\n#A.PC8\n");
  expect_console(box.run({"L", "K"}),
                 banner() + kBuilding + ".\n" + create_line("KICK.WAV") + error_line(not_a_bank, "KICK.WAV"), 1);
  // TEMP files replace their lower-case variants.
  box.write("temp_000.pc8", "older");
  ASSERT_EQ(box.run({"U", "SONG"}, {}, {"temp_000.pc8"}).status, 0);
  EXPECT_EQ(box.read("temp_000.pc8"), kA);
  EXPECT_FALSE(box.exists("TEMP_000.PC8"));
  // Two variants and no exact spelling: which one is meant cannot be known.
  box.write("Temp_000.pc8", "other");
  expect_console(box.run({"U", "SONG"}), banner() + open_line("SONG.PZI") + create_line("TEMP_000.PC8") +
                                            error_line("ファイルオープンができません。", "TEMP_000.PC8"),
                 1);
  box.write("TEMP_000.PC8", "exact");
  ASSERT_EQ(box.run({"U", "SONG"}, {}, {"TEMP_000.PC8"}).status, 0);
  EXPECT_EQ(box.read("TEMP_000.PC8"), kA);
  EXPECT_EQ(box.read("Temp_000.pc8"), "other");
}

// Lines longer than a DOS list's 80 characters: the names and numbers past
// column 80 count, and no remainder becomes a line of its own.
TEST(Link, LongListLines) {
  const std::string dir = std::string(40, 'd') + "/" + std::string(30, 'e');
  struct Case {
    std::string list_name, list;
    std::uint16_t rate;
  };
  const std::vector<Case> cases = {
      {"S.LFI", "#OUT\n#" + dir + "/KICK01.PC8,16000,$10,$20\n", 16000},
      {"S.LZI", "OUT\n0= /PN /R16000 /L$10 $20 " + std::string(40, 'd') + "\\" + std::string(30, 'e') +
                    "\\KICK01.PC8\n",
       16000},
  };
  for (const auto& c : cases) {
    Sandbox box;
    box.write(dir + "/KICK01.PC8", kA);
    box.write(dir + "/KICK01.P", "the file an 80-character cut would name");
    box.write(c.list_name, c.list);
    ASSERT_GT(c.list.find('\n', 5), 80u);
    expect_console(box.run({"L", c.list_name}),
                   banner() + kBuilding + ".\n" + create_line("OUT.PZI") + link_line("KICK01.PC8") + kDone, 0);
    EXPECT_EQ(box.read("OUT.PZI"), pzi_bank({{0, {0, 300, 0x10, 0x20, c.rate}}}, flipped(kA))) << c.list_name;
  }
}

// Sample names in Japanese, in the bytes of lists of today (UTF-8) and of
// DOS days (Shift-JIS): each is found as the file it names, on Linux by its
// bytes, on Windows by the characters they spell.
TEST(Link, JapaneseSampleNames) {
  const std::string utf8 = "ドラム.PC8";
  const std::string sjis_name = "\x83\x78\x81\x5B\x83\x58.PC8";  // ベース
  for (const auto& [name, shown] : {std::pair<std::string, std::string>{utf8, "ドラ.PC8"}, {sjis_name, sjis_name}}) {
    Sandbox box;
    box.write(name, kA);
    box.write("S.LFI", "#OUT\r\n#" + name + "\r\n");
    const auto r = box.run({"L", "S"});
    std::string field = shown;
    field.resize(12, ' ');
    EXPECT_EQ(r.out, sjis(banner() + kBuilding + ".\n" + create_line("OUT.PZI")) + field +
                         sjis("をリンクします。\n" + kDone));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.read("OUT.PZI"), pzi_bank({{0, {0, 300, NL, NL, 16540}}}, flipped(kA)));
  }
}

TEST(Link, BundledExamplesGiveTheBundledBank) {
  Sandbox box;
  copy_examples(box);
  const std::string bundled = box.read("DEMO.PZI");
  EXPECT_EQ(box.run({"L", "DEMO"}, {}, {"DEMO.PZI"}).status, 0);
  EXPECT_EQ(box.read("DEMO.PZI"), bundled);
}

// A line without '#' is a remark, as it always was; one that names a sample
// file gets a warning, since it was most likely meant as a sample line.
TEST(Link, RemarkThatNamesASampleFile) {
  Sandbox box;
  write_samples(box);
  box.write("S.LFI", "#OUT\nA.PC8\n; a remark\nNOT-A-FILE\n#D.PC8\n");
  const std::string remark = "行頭に # がないので注釈として読みました。この行のファイルはリンクされません。:A.PC8";
  expect_console(box.run({"L", "S"}),
                 banner() + kBuilding + ".\n" + list_warning("S.LFI", 2, remark) + create_line("OUT.PZI") + link_line("D.PC8") + kDone, 0);
  EXPECT_EQ(box.read("OUT.PZI"), pzi_bank({{0, {0, 100, NL, NL, 16540}}}, flipped(kD)));
}

// Every warning about a list's line names the list and the line, as an
// editor's error list does; the warning's own text follows unchanged. The
// lines are counted as the list has them: remarks, empty lines and CR LF
// included.
TEST(Link, ListWarningsNameTheirListAndLine) {
  struct Case {
    std::string list_name, list, bank;
    std::vector<std::string> japanese, english;  // the warning lines' texts
  };
  const std::vector<Case> cases = {
      {"S.LFI", "; a bank\n#S\n\nA.PC8\n#A.PC8,0\n;x\n#X.FPV\n", "S.PZI",
       {"S.LFI:4: 行頭に # がないので注釈として読みました。この行のファイルはリンクされません。:A.PC8",
        "S.LFI:5: " + kRateZero + ":A.PC8",
        "S.LFI:7: .FPVの再生レート番号が不正です。16.54kHzとして処理します。:X.FPV"},
       {"S.LFI:4: This line does not begin with #, so it is read as a remark; its file is not linked.:A.PC8",
        "S.LFI:5: The playback rate is 0 Hz; the tone will not exist.:A.PC8",
        "S.LFI:7: The .FPV playback rate code is not valid; 16.54 kHz is used.:X.FPV"}},
      {"S.LZI", "S\r\n; tones\r\n\r\n5=\t/PN /L$10 $20x A.PC8\r\n", "S.PZI",
       {"S.LZI:4: ループ終了位置の値に数値でない文字が続いています。数値の部分だけを使います。:A.PC8"},
       {"S.LZI:4: Loop end: text follows the number; only the number is used.:A.PC8"}},
  };
  for (const auto& c : cases) {
    Sandbox box;
    write_samples(box);
    box.write("X.FPV", fpv_file(kC, 0, 0, 9, 0xFF));
    box.write(c.list_name, c.list);
    std::string japanese, english;
    for (const auto& text : c.japanese) japanese += warning_line(text);
    for (const auto& text : c.english) english += "Warning:" + text + "\n";
    const std::size_t dots = c.japanese.size() == 3 ? 2 : 1;
    const auto sjis_console = box.run({"L", c.list_name}, {}, {c.bank});
    EXPECT_EQ(sjis_console.status, 0) << c.list;
    EXPECT_NE(sjis_console.out.find(sjis(std::string(dots, '.') + "\n" + japanese + create_line(c.bank))), std::string::npos)
        << c.list << sjis_console.out;
    const auto utf8 = box.run({"L", c.list_name}, {{"KORVEX_CHARSET", "utf-8"}}, {c.bank});
    EXPECT_NE(utf8.out.find(std::string(dots, '.') + "\n" + without_escapes(japanese)), std::string::npos) << utf8.out;
    const auto en = box.run({"L", c.list_name}, english_environment(), {c.bank});
    // (Windows keeps the colours where the language is English too.)
    EXPECT_NE(without_escapes(en.out).find(std::string(dots, '.') + "\n" + english), std::string::npos) << en.out;
  }
}

// The whole cycle in English, where the user's language is not Japanese:
// the same files, and plain ASCII on the console.
TEST(Link, TheCycleInEnglish) {
  Sandbox box;
  copy_examples(box);
  const std::string bundled = box.read("DEMO.PZI");
  const Env english = english_environment();
  const auto linked = box.run({"LA", "DEMO"}, english, {"DEMO.PZI"});
  EXPECT_EQ(linked.out, banner() + "Building the PZI header....\nDEMO.PZI     creating\nSINE.PC8     linking\n"
                                   "SQUARE.PC8   linking\nBELL.FPV     linking\nNOISE.PPI    linking\n"
                                   "DEMO.LAI     creating\nDone.\n");
  EXPECT_EQ(box.read("DEMO.PZI"), bundled);
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"I", "DEMO"}, {"IZ", "DEMO"}, {"U", "DEMO"}, {"L", "DEMO.LZI"}, {"UF", "DEMO"}, {"CZ", "DEMO"},
           {"I", "NONE"}}) {
    const auto r = box.run(words, english, {"DEMO.PZI", "DEMO.LZI", "DEMO.P86", "TEMP_000.PC8", "TEMP_001.PC8",
                                            "TEMP_002.PC8", "TEMP_003.PC8", "TEMP_000.FPV", "TEMP_001.FPV",
                                            "TEMP_002.FPV", "TEMP_003.FPV"});
    EXPECT_EQ(r.status, words[1] == "NONE" ? 1 : 0) << words[0];
    EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](char c) { return (c & 0x80) == 0; })) << r.out;
    EXPECT_NE(r.out.find(words[1] == "NONE" ? "Cannot open the file.:NONE.PZI\nlooked for: NONE.PZI" : "Done.\n"),
              std::string::npos)
        << r.out;
  }
  EXPECT_EQ(box.read("DEMO.PZI"), bundled);
}

}  // namespace
}  // namespace korvex::test
