// Command I with its definition files, the header checks, and the lookup of
// banks along PVI.
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace {

// Titles that follow the opening line of a listing, even one without tones. A bank refused for its
// header gets its error before them, so their absence in HeaderFailures is part of the check.
const std::string kColumns = "\nTone:Top Adr  Size     Loop St. Loop Ed. Rate\n";

std::string opening(const std::string& name) { return open_line(name); }
std::string creating(const std::string& name) { return create_line(name); }

// Tone 0 unlooped, tone 5 as in the listing example, tone 7 looped at 8000
// Hz, tone 9 with rate 0 but data (not a tone), tone 20 with size 0.
std::string song_bank() {
  // Each entry is a tone number, then top, size, loop start, loop end and rate. Only 600 bytes of
  // data follow the header, while tone 5 begins at 0x12A40, far past them: the listing and the
  // definition files must come from the header alone.
  return pzi_bank({{0, {0, 100, 0xFFFFFFFF, 0xFFFFFFFF, 16540}},
                   {5, {0x12A40, 0x3F00, 0xFFFFFFFF, 0xFFFFFFFF, 16540}},
                   {7, {200, 300, 70000, 90000, 8000}},
                   {9, {10, 10, 0, 0, 0}},
                   {20, {0, 0, 0, 0, 44100}}},
                  tone_bytes(600, 1));
}

// Positions and sizes are eight hexadecimal digits, the rate is decimal and padded to five places:
// tone 7 has top 200 = C8, size 300 = 12C and loop start 70000 = 11170. Tone 9 has no row because
// its rate is 0; tone 20 keeps one although its size is 0.
const std::string kSongRows =
    "@000:00000000 00000064 FFFFFFFF FFFFFFFF 16540Hz\n"
    "@005:00012A40 00003F00 FFFFFFFF FFFFFFFF 16540Hz\n"
    "@007:000000C8 0000012C 00011170 00015F90  8000Hz\n"
    "@020:00000000 00000000 00000000 00000000 44100Hz\n";

TEST(Info, ListsTonesByRate) {
  Sandbox box;
  box.write("SONG.PZI", song_bank());
  const auto r = box.run({"I", "SONG"});
  expect_console(r, banner() + opening("SONG.PZI") + kColumns + kSongRows + "終了しました。\n", 0);
  // Still only the bank: a plain listing writes no file.
  EXPECT_EQ(box.files().size(), 1u);
}

TEST(Info, EmptyBankAndWordsWithoutDefinition) {
  Sandbox box;
  // Tone 3 has a top, a size and loop points, but its rate of 0 alone keeps it out of the listing.
  box.write("E.PZI", pzi_bank({{3, {1, 2, 3, 4, 0}}}));
  // A second letter that stands for no definition file is passed over, so each of these words
  // gives the plain listing. IF is among them although UF is a command word.
  for (const auto& word : {"I", "i", "Info", "IX", "IF"}) {
    const auto r = box.run({word, "E.PZI"});
    expect_console(r, banner() + opening("E.PZI") + kColumns + "終了しました。\n", 0);
  }
  EXPECT_EQ(box.files().size(), 1u);
}

TEST(Info, DefinitionFiles) {
  Sandbox box;
  box.write("SONG.PZI", song_bank());
  struct Case {
    std::string word, file, content;
  };
  // The formats treat loop points differently. LAI and LQI split each into a high and a low 16-bit
  // half: 70000 = 1 * 65536 + 4464 gives 1,4464, and 90000 gives 1,24464. MMI writes them in
  // decimal and LZI in hexadecimal. Tone 0 has no loop and tone 20 has both points at 0: LAI and
  // LQI write zeros for both, while MMI and LZI leave the points out for tone 0 and write them for
  // tone 20.
  const std::vector<Case> cases = {
      {"IA", "SONG.LAI",
       "'{ pzi1 = SONG }\r\n'S\tA 0,0,16540,0,0,0,0\r\n'S\tA 5,0,16540,0,0,0,0\r\n"
       "'S\tA 7,0,8000,1,4464,1,24464\r\n'S\tA 20,0,44100,0,0,0,0\r\n"},
      {"ip", "SONG.MMI",
       "!P0\t@0,0\t\t\t;rate 16540Hz\r\n!P5\t@5,0\t\t\t;rate 16540Hz\r\n"
       "!P7\t@7,70000,90000\t\t;rate  8000Hz\r\n!P20\t@20,0,0\t\t;rate 44100Hz\r\n"},
      {"IQ", "SONG.LQI",
       "'% PPZ.0\t16540,0,0,0,0\r\n'% PPZ.5\t16540,0,0,0,0\r\n'% PPZ.7\t8000,1,4464,1,24464\r\n"
       "'% PPZ.20\t44100,0,0,0,0\r\n"},
      {"iz", "SONG.LZI",
       "SONG.PZI\r\n0=\t/PN /R16540\t\t\t\tTEMP_000.PC8\r\n5=\t/PN /R16540\t\t\t\tTEMP_005.PC8\r\n"
       "7=\t/PN /R8000 /L$00011170 $00015F90\tTEMP_007.PC8\r\n"
       "20=\t/PN /R44100 /L$00000000 $00000000\tTEMP_020.PC8\r\n"},
  };
  for (const auto& c : cases) {
    // The definition file is already there, so each run has to replace it; comparing the whole
    // content below shows that none of this text is left.
    box.write(c.file, "an older file that is replaced, longer than the new one ........................");
    const auto r = box.run({c.word, "SONG"}, {}, {c.file});
    expect_console(r, banner() + opening("SONG.PZI") + kColumns + kSongRows + creating(c.file) + "終了しました。\n",
                   0);
    EXPECT_EQ(box.read(c.file), c.content) << c.word;
  }
}

TEST(Info, HeaderFailures) {
  // A line under the error says what the file is instead, where it is
  // no bank at all: a .P86 bank, a list, or neither.
  const std::string not_a_bank = ".PZI バンクではありません。.PZI バンクは 2336 バイトのヘッダーで始まります。\n";
  const std::string p86 = "これは .P86 バンクです。.PZI には korvex C で変換できます。\n";
  const std::string list = "これはリストです。バンクは korvex L でリンクできます。\n";
  // detail is what stands after the message on the error line: the file's name for a read error,
  // the reason for a bank of the wrong form. hint is the whole line below, and stays empty where
  // none is printed.
  struct Case {
    std::string bank, detail;
    std::string message = "ファイルが読み込めません。";
    std::string hint = "";
  };
  const std::string bad_pzi = ".PZIファイルが正しくありません。";
  // The first bank is one byte short of its 2336-byte header. The signature counts letter case:
  // "pzi1" is no bank at all, while "PZI2" and "PZI " pass as banks of another version. The .P86
  // text comes twice because length decides the error: with 5000 more bytes a full header can be
  // read and its form is refused, while the 11 bytes alone are a read error. Both get the same
  // hint.
  const std::vector<Case> cases = {
      {pzi_bank({}).substr(0, 2335), "BAD.PZI", "ファイルが読み込めません。",
       "バンクがヘッダーの途中で終わっています。切れたファイルです。\n"},
      {"", "BAD.PZI", "ファイルが読み込めません。", not_a_bank},
      {pzi_bank({}, "", "pzi1"), ".PZIフォーマットではありません。", bad_pzi, not_a_bank},
      {pzi_bank({}, "", "PZI2"), "このバージョンの.PZIは対応してません。", bad_pzi},
      {pzi_bank({}, "", "PZI "), "このバージョンの.PZIは対応してません。", bad_pzi},
      {"PCM86 DATA\n" + std::string(5000, '\0'), ".PZIフォーマットではありません。", bad_pzi, p86},
      {"PCM86 DATA\n", "BAD.PZI", "ファイルが読み込めません。", p86},
      {"; a list\r\n#SONG\r\n#KICK.PC8\r\n", "BAD.PZI", "ファイルが読み込めません。", list},
  };
  for (const auto& c : cases) {
    Sandbox box;
    box.write("BAD.PZI", c.bank);
    const auto r = box.run({"IA", "BAD"});
    expect_console(r, banner() + opening("BAD.PZI") + error_line(c.message, c.detail) + c.hint, 1);
    // IA asks for a definition file, so this shows that the header is checked before any output is
    // created.
    EXPECT_FALSE(box.exists("BAD.LAI"));
  }
  Sandbox box;
  box.write("OK.PZI", pzi_bank({}));  // exactly 2336 bytes: a bank without data
  expect_console(box.run({"I", "OK"}), banner() + opening("OK.PZI") + kColumns + "終了しました。\n", 0);
}

TEST(Info, NameWithExtensionOrDotIsTriedUnchanged) {
  Sandbox box;
  // Had .PZI been added to either name, the command would look for SONG.BAK.PZI or SONG..PZI and
  // fail. A final dot is enough to count as an extension.
  box.write("SONG.BAK", pzi_bank({}));
  box.write("SONG.", pzi_bank({}));
  expect_console(box.run({"I", "SONG.BAK"}), banner() + opening("SONG.BAK") + kColumns + "終了しました。\n", 0);
  expect_console(box.run({"I", "SONG."}), banner() + opening("SONG.") + kColumns + "終了しました。\n", 0);
}

TEST(Info, LookupAlongPvi) {
  Sandbox box;
  // Each bank has a tone number of its own, so the row listed tells which file was opened: 1 for
  // one/A, 2 for two/A, 3 for two/B.
  box.write("one/A.PZI", pzi_bank({{1, {0, 1, 0, 0, 1000}}}));
  box.write("two/A.PZI", pzi_bank({{2, {0, 1, 0, 0, 2000}}}));
  box.write("two/B.PZI", pzi_bank({{3, {0, 1, 0, 0, 3000}}}));
  const Env pvi{{"PVI", "one;two"}};
  auto r = box.run({"I", "A"}, pvi);  // the first entry wins
  expect_console(r, banner() + opening("A.PZI") + kColumns + "@001:00000000 00000001 00000000 00000000  1000Hz\n" +
                        "終了しました。\n", 0);
  r = box.run({"IZ", "B"}, pvi);  // found in the second; the definition file goes here
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read("B.LZI"), "B.PZI\r\n3=\t/PN /R3000 /L$00000000 $00000000\tTEMP_003.PC8\r\n");

  box.write("A.PZI", pzi_bank({}));  // the current directory comes first
  r = box.run({"I", "A"}, pvi);
  // No row at all: the bank without tones in the current directory was read, not one/A or two/A.
  expect_console(r, banner() + opening("A.PZI") + kColumns + "終了しました。\n", 0);

  r = box.run({"I", "C"}, {{"PVI", "one;two;"}});  // not found anywhere
  // The places are named in the order they were tried: the current directory, both folders, then
  // the root for the empty entry after the last semicolon.
  expect_console(r, banner() + opening("C.PZI") + error_line("ファイルオープンができません。", "C.PZI") +
                        looked_for({"C.PZI", "one" + kSep + "C.PZI", "two" + kSep + "C.PZI", kSep + "C.PZI"}), 1);
}

// The bank lies in a folder, but with PVI unset only the current directory is searched, and the
// line under the error names the variable.
TEST(Info, PviNotUsedWithoutVariable) {
  Sandbox box;
  box.write("one/A.PZI", pzi_bank({}));
  const auto r = box.run({"I", "A"});
  expect_console(r, banner() + opening("A.PZI") + error_line("ファイルオープンができません。", "A.PZI") +
                        looked_for({"A.PZI"}, "PVI"), 1);
}

// An empty entry (a trailing ';') stands for the root directory.
TEST(Info, TrailingSemicolonTriesRoot) {
  // One digit keeps the name at eight characters, twelve with its extension, so the console shows
  // it whole.
  const std::string name = "KVXROOT" + std::to_string(::getpid() % 10);
  const std::string path = "/" + name + ".PZI";
  {
    // The inner block closes the stream at its end, so the bank's bytes are in the file before the
    // command opens it.
    std::ofstream probe(path, std::ios::binary);
    if (!probe) GTEST_SKIP() << "the root directory is not writable here";
    const std::string bank = pzi_bank({{4, {0, 0, 0, 0, 4000}}});
    probe.write(bank.data(), static_cast<std::streamsize>(bank.size()));
  }
  Sandbox box;
  // The first entry of PVI exists but holds no bank, so the lookup has to go on to the empty one.
  box.mkdir("x");
  const auto r = box.run({"I", name}, {{"PVI", "x;"}});
  ::unlink(path.c_str());
  // Compared only after the file is unlinked, so nothing stays in the root directory whatever the
  // result.
  expect_console(r, banner() + opening(name + ".PZI") + kColumns +
                        "@004:00000000 00000000 00000000 00000000  4000Hz\n" + "終了しました。\n", 0);
}

TEST(Info, BackslashesAndLetterCase) {
  Sandbox box;
  // None of the runs below spells this path exactly. Folders and file are matched without regard
  // to letter case, with either kind of slash, in the argument as well as in PVI, and the console
  // shows just the last part of the name.
  box.write("Banks/Sub/song.pzi", pzi_bank({}));
  const std::string done = kColumns + "終了しました。\n";
  // The display name keeps the case that was typed.
  expect_console(box.run({"I", "BANKS\\SUB\\SONG"}), banner() + opening("SONG.PZI") + done, 0);
  expect_console(box.run({"I", "Song"}, {{"PVI", "banks\\sub"}}), banner() + opening("Song.PZI") + done, 0);
  expect_console(box.run({"I", "banks/Sub/Song.Pzi"}), banner() + opening("Song.Pzi") + done, 0);
}

TEST(Info, ExactSpellingWinsThenFirstInByteOrder) {
  Sandbox box;
  box.write("a.pzi", pzi_bank({{1, {0, 0, 0, 0, 1}}}));
  box.write("A.pzi", pzi_bank({{2, {0, 0, 0, 0, 2}}}));
  box.write("a.PZI", pzi_bank({{3, {0, 0, 0, 0, 3}}}));
  auto r = box.run({"I", "a.pzi"});
  // a.pzi comes last of the three in byte order, so tone 1 can appear only if the exact spelling
  // is tried first.
  EXPECT_NE(r.out.find("@001:"), std::string::npos);
  r = box.run({"I", "A"});  // A.PZI absent: "A.pzi" < "a.PZI" < "a.pzi"
  EXPECT_NE(r.out.find("@002:"), std::string::npos);
}

TEST(Info, DirectoryOrUnreadableBank) {
  Sandbox box;
  // The name is found but is a folder, so the error gives that reason and no list of places
  // searched.
  box.mkdir("DIR.PZI");
  expect_console(box.run({"I", "DIR"}),
                 banner() + opening("DIR.PZI") + error_line("ファイルオープンができません。", "DIR.PZI") + reason_line("フォルダーです"), 1);
#ifndef _WIN32
  // A bank its reader may not read says so, not that it is missing.
  if (::geteuid() == 0 && std::system("command -v setpriv >/dev/null 2>&1") == 0) {
    box.write("LOCK.PZI", pzi_bank({}));
    // Root can read a file whatever its permission bits, so the command below runs as another user
    // without groups. That user must still get into the sandbox, hence the full permissions on the
    // folder itself.
    std::filesystem::permissions(box.path() / "LOCK.PZI", std::filesystem::perms::none);
    std::filesystem::permissions(box.path(), std::filesystem::perms::all);
    const auto r = box.run_shell("LANG=en_US.UTF-8 setpriv --reuid=65534 --regid=65534 --clear-groups \"$KORVEX\" I LOCK");
    EXPECT_NE(r.out.find("Cannot open the file.:LOCK.PZI\nreason: permission denied\n"), std::string::npos) << r.out;
  }
#endif
}

TEST(Info, DefinitionFileThatCannotBeCreated) {
  Sandbox box;
  box.write("SONG.PZI", song_bank());
  box.mkdir("SONG.LAI");  // cannot be created
  const auto r = box.run({"IA", "SONG"});
  // The listing is complete and the creation line is out before the error, since the definition
  // file is opened only after the tones are shown.
  expect_console(r,
                 banner() + opening("SONG.PZI") + kColumns + kSongRows + creating("SONG.LAI") +
                     error_line("ファイルオープンができません。", "SONG.LAI") + reason_line("フォルダーです"),
                 1);
}

}  // namespace
}  // namespace korvex::test

namespace korvex::test {
namespace {

// The listing for a script: one JSON object on stdout and nothing else;
// loop points without a loop are null.
TEST(Info, JsonListing) {
  Sandbox box;
  box.write("B.PZI", pzi_bank({{0, {0, 100, 0xFFFFFFFF, 0xFFFFFFFF, 16000}}, {3, {100, 50, 10, 0xFFFFFFFF, 8000}}},
                              tone_bytes(150, 1)));
  // The duration is size over rate, one byte to a sample: 100 / 16000 s and 50 / 8000 s are both
  // 6.250 ms. Each loop point is judged by itself, so tone 3 has a start of 10 and an end of null.
  const std::string json =
      "{\"bank\": \"B.PZI\", \"format\": \"PZI\", \"data_size\": 150, \"tones\": ["
      "{\"number\": 0, \"top\": 0, \"size\": 100, \"rate\": 16000, \"loop_start\": null, \"loop_end\": null, "
      "\"duration_ms\": 6.250}, "
      "{\"number\": 3, \"top\": 100, \"size\": 50, \"rate\": 8000, \"loop_start\": 10, \"loop_end\": null, "
      "\"duration_ms\": 6.250}]}\n";
  // The option may stand before or after the command word, and the word may be in lower case.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"I", "B", "--json"},
                                               std::vector<std::string>{"--json", "i", "B"}}) {
    const auto r = box.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, json);
  }
  // With a definition file it is no listing for a script; a missing bank is an error.
  EXPECT_EQ(box.run({"IA", "B", "--json"}).status, 1);
  // Standard output holds the JSON or nothing: the error line goes to
  // standard error, in the user's language, without colour.
  const auto missing = box.run({"I", "NONE", "--json"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, sjis("\nError:ファイルオープンができません。:NONE.PZI\n" + looked_for({"NONE.PZI"}, "PVI")));
  const auto english = box.run({"I", "NONE", "--json"}, english_environment());
  EXPECT_EQ(english.out, "");
  EXPECT_EQ(english.err, "\nError:Cannot open the file.:NONE.PZI\n"
                         "looked for: NONE.PZI in the current folder (PVI is not set, so no other folder was searched)\n");
}

// --help lists every command word of the table and every option, in the
// user's language; --version gives the version of the build; both
// anywhere, without the banner.
TEST(Info, HelpAndVersion) {
  Sandbox box;
  // UTF-8 is asked for so that the output can be compared with the literals here as they stand; -h
  // below runs with the default character set, hence the conversion to Shift-JIS.
  const auto japanese = box.run({"--help"}, {{"KORVEX_CHARSET", "utf-8"}});
  // rfind with position 0 matches only at the very start, so a banner before the usage line would
  // fail the check.
  EXPECT_EQ(japanese.out.rfind("使い方: korvex コマンド ファイル [オプション...]\n", 0), 0u) << japanese.out;
  EXPECT_NE(japanese.out.find("\n  I     .PZI バンクの音色を一覧します\n"), std::string::npos) << japanese.out;
  EXPECT_NE(japanese.out.find("\n  --help        この説明を出します\n"), std::string::npos) << japanese.out;
  EXPECT_EQ(box.run({"-h"}).out, sjis(japanese.out));
  // In the second case --help follows a link command whose list X does not exist; status 0 shows
  // that the command was not carried out.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               std::vector<std::string>{"L", "X", "--help"}}) {
    const auto r = box.run(args, english_environment());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: korvex COMMAND FILE", 0), 0u) << r.out;
    // One-letter words carry a space, so that the row for LA cannot pass for the row of L.
    for (const std::string word : {"L ", "LA", "LP", "LQ", "I ", "IA", "IP", "IQ", "IZ", "IH", "U ", "UF", "UW",
                                   "C ", "CZ"}) {
      EXPECT_NE(r.out.find("\n  " + word), std::string::npos) << word;
    }
    for (const std::string option : {"--normalize", "--dither", "--trim", "--json", "--help", "--version"}) {
      EXPECT_NE(r.out.find("\n  " + option), std::string::npos) << option;
    }
#ifdef _WIN32
    EXPECT_NE(r.out.find("The manual: korvex.html"), std::string::npos);
#else
    EXPECT_NE(r.out.find("The manual: man korvex"), std::string::npos);
#endif
  }
  const auto version = box.run({"I", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("korvex ") + KORVEX_VERSION + "\n");
  // None of the runs above left a file behind.
  EXPECT_TRUE(box.files().empty());
}

}  // namespace
}  // namespace korvex::test
