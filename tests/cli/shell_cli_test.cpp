// The banner, the usage text, dispatch on the first letter and the console
// encodings, through the real binary.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace {

constexpr std::uint32_t NL = 0xFFFFFFFF;

const std::string kUsage =
    "\n\033[36musage\033[37m : KORVEX {command} {Filename}\n"
    "command L\tLink\t\t\t(.LFI/.LZI)\n"
    "\tI\tInformaition\t\t(.PZI)\n\tU\tUnlink .PZI -> .PC8\t(.PZI)\n\tUF\tUnlink .PZI -> .FPV\t(.PZI)\n"
    "\tC\tConvert .P86 -> .PZI\t(.P86)\n\tCZ\tConvert .PZI -> .P86\t(.PZI)\n";

TEST(Shell, UsageWithoutFileName) {
  Sandbox box;
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"I"}, {"L"}}) {
    const auto r = box.run(args);
    expect_console(r, banner() + kUsage, 0);
  }
  EXPECT_TRUE(box.files().empty());
}

// A word that names no command (a typo, the arguments swapped) shows the
// usage text and fails, so that a script notices; a line under it names the
// word and where every command is listed. The same for an option the
// command does not take. -h is --help.
TEST(Shell, UnknownCommandWords) {
  Sandbox box;
  box.write("X.PZI", "x");
  box.write("SONG.LFI", "#SONG\n");
  const std::string help = "コマンドとオプションの一覧: korvex --help\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"X", "X.PZI"}, {"", "X.PZI"}, {"1", "X.PZI"}, {"Z", "X.PZI"}, {"K", "SONG"}, {"SONG", "L"}}) {
    expect_console(box.run(args), banner() + kUsage + "\nコマンドではありません: " + args[0] + "\n" + help, 1);
  }
  const auto h = box.run({"-h"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, box.run({"--help"}).out);
  EXPECT_EQ(box.run({"-V"}).out, box.run({"--version"}).out);
}

// An option is named wherever it stands, the first place included: one that
// no command takes as unrecognised, another command's as that command's,
// a value the option cannot take as such; in both languages. Beside
// --json every such error goes to standard error, standard output empty.
TEST(Shell, OptionsNamedAndJsonKeepsStandardOutputClean) {
  Sandbox box;
  box.write("SONG.LFI", "#SONG\n");
  struct Case {
    std::vector<std::string> args;
    std::string japanese, english;  // the line under the usage text
  };
  const std::vector<Case> cases = {
      {{"--jsn"}, "認識できないオプションです: '--jsn'", "unrecognized option '--jsn'"},
      {{"--jsn", "SONG"}, "認識できないオプションです: '--jsn'", "unrecognized option '--jsn'"},
      {{"--HELP"}, "認識できないオプションです: '--HELP'", "unrecognized option '--HELP'"},
      {{"I", "X", "--jsn"}, "認識できないオプションです: '--jsn'", "unrecognized option '--jsn'"},
      {{"I", "SONG", "--normalize"}, "I では使えないオプションです: --normalize (L のオプション)",
       "I does not take --normalize (an option of L)"},
      {{"U", "SONG", "--autoloop"}, "U では使えないオプションです: --autoloop (L のオプション)",
       "U does not take --autoloop (an option of L)"},
      {{"L", "SONG", "--crossfade=x"}, "オプションの値が正しくありません: --crossfade=x",
       "a value the option does not take: --crossfade=x"},
      // An option is its whole word: no longer one begins with it.
      {{"I", "X", "--jsonx"}, "認識できないオプションです: '--jsonx'", "unrecognized option '--jsonx'"},
      {{"L", "SONG", "--trimmed"}, "認識できないオプションです: '--trimmed'", "unrecognized option '--trimmed'"},
      // Another command's option with its value, named as typed; the
      // command named as the run takes it.
      {{"I", "X", "--crossfade=5"}, "I では使えないオプションです: --crossfade=5 (L のオプション)",
       "I does not take --crossfade=5 (an option of L)"},
      {{"i", "X", "--autoloop"}, "I では使えないオプションです: --autoloop (L のオプション)",
       "I does not take --autoloop (an option of L)"},
      // 1 to 1,000,000.
      {{"L", "SONG", "--crossfade=1000001"}, "オプションの値が正しくありません: --crossfade=1000001",
       "a value the option does not take: --crossfade=1000001"},
      {{"L", "SONG", "--crossfade=0"}, "オプションの値が正しくありません: --crossfade=0",
       "a value the option does not take: --crossfade=0"},
  };
  const std::string usage_en = "\nusage : KORVEX {command} {Filename}\n";
  for (const auto& c : cases) {
    expect_console(box.run(c.args), banner() + kUsage + "\n" + c.japanese + "\nコマンドとオプションの一覧: korvex --help\n", 1);
    const auto english = box.run(c.args, english_environment());
    EXPECT_EQ(english.status, 1);
    EXPECT_TRUE(english.out.ends_with("\n" + c.english + "\nevery command and option: korvex --help\n")) << english.out;
  }
  for (const char* most : {"--crossfade=1000000", "--crossfade=1000000ms", "--crossfade=1"}) {
    EXPECT_EQ(box.run({"L", "SONG", most}, {}, {"SONG.PZI"}).status, 0) << most;
  }
  // With --json: nothing on standard output, the usage and the error on
  // standard error, status 1.
  for (const auto& [args, line] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"I", "SONG", "--json", "--jsn"}, "unrecognized option '--jsn'\n"},
           {{"IA", "SONG", "--json"}, "IA does not take --json (an option of I)\n"},
           {{"L", "SONG", "--json"}, "L does not take --json (an option of I)\n"},
           {{"I", "--json"}, "(.PZI)\n"},
           {{"--json"}, "(.PZI)\n"}}) {
    const auto r = box.run(args, english_environment());
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_EQ(r.out, "") << line;
    EXPECT_NE(r.err.find("KORVEX {command} {Filename}"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  }
}

TEST(Shell, ThirdArgumentIgnored) {
  Sandbox box;
  expect_console(box.run({"X", "A", "B", "C"}),
                 banner() + kUsage + "\nコマンドではありません: X\nコマンドとオプションの一覧: korvex --help\n", 1);
  // With a real command the second argument is the file, whatever follows.
  box.write("A.PZI", pzi_bank({{1, {0, 0, NL, NL, 8000}}}));
  box.write("B.PZI", pzi_bank({{2, {0, 0, NL, NL, 11030}}}));
  const auto r = box.run({"IZ", "A", "B", "C"}, {}, {"A.LZI"});
  expect_console(r, banner() + open_line("A.PZI") + "\nTone:Top Adr  Size     Loop St. Loop Ed. Rate\n" +
                        "@001:00000000 00000000 FFFFFFFF FFFFFFFF  8000Hz\n" + create_line("A.LZI") + kDone, 0);
  EXPECT_FALSE(box.exists("B.LZI"));
  // A lone "--" is no option: behind the file name it is a third word.
  box.write("A.PC8", tone_bytes(10, 1));
  box.write("S.LFI", "#OUT\n#A.PC8\n");
  EXPECT_EQ(box.run({"L", "S", "--"}).status, 0);
  EXPECT_EQ(box.read("OUT.PZI"), pzi_bank({{0, {0, 10, NL, NL, 16540}}}, flipped(tone_bytes(10, 1))));
}

// Colour on both consoles: the Shift-JIS console keeps the original bytes,
// escapes and all, into pipes too; the UTF-8 console colours only a
// terminal and ends a colour with a reset. NO_COLOR drops them everywhere.
TEST(Shell, ColourForEachConsole) {
  Sandbox box;
  const std::string opening = "NONE.PZI    をオープンします。\n";
  const std::string message = "ファイルオープンができません。:NONE.PZI\n" + looked_for({"NONE.PZI"}, "PVI");
  const std::string original = "\n\033[31mError:\033[37m" + message;
  struct Case {
    Env env;
    bool terminal;
    std::string expected;  // UTF-8; encoded as Shift-JIS when `sjis`
    bool sjis;
  };
  const std::vector<Case> cases = {
      {{}, false, banner() + opening + original, true},
      {{}, true, banner() + opening + original, true},
      {{{"LC_ALL", "C"}, {"LANG", "ja_JP.utf8"}}, false, banner() + opening + original, true},
      {{{"KORVEX_CHARSET", "UTF-8"}}, false, banner() + opening + "\nError:" + message, false},
      {{{"LANG", "ja_JP.utf8"}}, false, banner() + opening + "\nError:" + message, false},
      {{{"KORVEX_CHARSET", "utf8"}}, true, banner() + opening + "\n\033[31mError:\033[0m" + message, false},
      {{{"LANG", "C.UTF-8"}}, true, banner() + opening + "\n\033[31mError:\033[0m" + message, false},
      {{{"NO_COLOR", "1"}}, false, banner() + opening + "\nError:" + message, true},
      {{{"NO_COLOR", "1"}, {"KORVEX_CHARSET", "utf8"}}, true, banner() + opening + "\nError:" + message, false},
  };
  for (const auto& c : cases) {
    const auto r = c.terminal ? box.run_in_terminal({"I", "NONE"}, c.env) : box.run({"I", "NONE"}, c.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.sjis ? sjis(c.expected) : c.expected) << c.env.size() << " terminal " << c.terminal;
  }
  const auto r = box.run({}, {{"NO_COLOR", "1"}});
  EXPECT_EQ(r.out, sjis(banner()) + "\nusage : KORVEX {command} {Filename}\n" + kUsage.substr(kUsage.find("command L")));
}

// File names are outside bytes: both consoles show them as they are,
// whatever encoding they are in, while the fixed texts are encoded. The
// 8-byte cut of a name and the 12-column field never split a character: a
// name in valid UTF-8 is cut between UTF-8 characters, any other between
// Shift-JIS characters; on the UTF-8 console a UTF-8 name fills its field by
// display columns.
TEST(Shell, FileNamesKeepTheirCharacters) {
  Sandbox box;
  struct Case {
    std::string typed, shown;             // the name typed, and its display name
    std::size_t sjis_pad, utf8_pad;      // blanks behind it in each console's field
  };
  const std::vector<Case> cases = {
      {"\x83\x65\x83\x58\x83\x67", "\x83\x65\x83\x58\x83\x67.PZI", 2, 2},  // Shift-JIS, whole
      {"\xE9\x9F\xB3", "\xE9\x9F\xB3.PZI", 5, 6},                      // UTF-8, one wide character
      {"Aドラム", "Aドラ.PZI", 1, 3},                                     // UTF-8: 10 bytes, cut to 7
      {"ABC\x83\x68\x83\x89\x83\x80", "ABC\x83\x68\x83\x89.PZI", 1, 1},  // Shift-JIS: 9 bytes, cut to 7
      {"ABCDEFGHIJ", "ABCDEFGH.PZI", 0, 0},                             // ASCII, as ever
  };
  // The names tried, whole, on the line under the error.
  const std::string unset = " (カレントフォルダー) (PVI は設定されていないので、ほかのフォルダーは探していません)\n";
  for (const auto& c : cases) {
    const std::string tail = "\n\033[31mError:\033[37m";
    const auto sjis_run = box.run({"I", c.typed});
    EXPECT_EQ(sjis_run.out, sjis(banner()) + c.shown + std::string(c.sjis_pad, ' ') + sjis("をオープンします。\n") +
                                sjis(tail) + sjis("ファイルオープンができません。:") + c.shown + "\n" +
                                sjis("探した名前: ") + c.typed + ".PZI" + sjis(unset))
        << c.shown;
    const auto utf8_run = box.run_in_terminal({"I", c.typed}, {{"KORVEX_CHARSET", "utf-8"}});
    EXPECT_EQ(utf8_run.out, banner() + c.shown + std::string(c.utf8_pad, ' ') + "をオープンします。\n\n\033[31mError:\033[0m" +
                                "ファイルオープンができません。:" + c.shown + "\n" + "探した名前: " + c.typed + ".PZI" + unset)
        << c.shown;
  }
}

// The definition file of a bank whose name the cut shortens is named by
// whole characters, and so is the bank its first line names.
TEST(Shell, DefinitionFileNamesAreWholeCharacters) {
  // A second byte is 0x40-0x7E or 0x80-0xFC: just outside, the lead byte
  // before it is a character of its own, and the cut keeps it.
  for (const auto& [name, cut] : {std::pair<std::string, std::string>{"Aドラム", "Aドラ"},
                                  {"ABC\x83\x68\x83\x89\x83\x80", "ABC\x83\x68\x83\x89"},
                                  {"ABCDEFG\x81\x40", "ABCDEFG"},
                                  {"ABCDEFG\x81\x3F", "ABCDEFG\x81"},
                                  {"ABCDEFG\x81\x7E", "ABCDEFG"},
                                  {"ABCDEFG\x81\x7F", "ABCDEFG\x81"},
                                  {"ABCDEFG\x81\xFC", "ABCDEFG"},
                                  {"ABCDEFG\x81\xFD", "ABCDEFG\x81"}}) {
    Sandbox box;
    box.write(name + ".PZI", pzi_bank({{0, {0, 0, NL, NL, 8000}}}));
    const auto r = box.run({"IZ", name}, {{"KORVEX_CHARSET", "utf-8"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.read(cut + ".LZI"), cut + ".PZI\r\n0=\t/PN /R8000\t\t\t\tTEMP_000.PC8\r\n");
  }
}

// ソ, 表, 能 and 十 end in the byte 0x5C, the backslash: DOS read it as the
// character's second byte, never as a separator, and so does KORVEX, in list
// lines, bank lines, typed names and search-path entries alike.
TEST(Shell, ShiftJisSecondByteIsNoSeparator) {
  const std::string so = sjis("ソ"), solo = sjis("ソロ"), ten = sjis("十");
  Sandbox box;
  const std::string kick = tone_bytes(100, 1), snare = tone_bytes(60, 2);
  box.mkdir(sjis("表"));
  box.write(sjis("表") + "/" + sjis("能.PC8"), kick);
  box.write(so + ".PC8", snare);
  box.write(ten + ".LFI", "#" + solo + "\r\n#" + so + ".PC8\r\n#" + sjis("能.PC8") + "\r\n");
  // The environment reaches Windows as Unicode, and Linux as bytes.
#ifdef _WIN32
  const std::string folder = "表";
#else
  const std::string folder = sjis("表");
#endif
  const auto before = box.files();
  const auto linked = box.run({"LA", ten}, {{"FPD", folder}}, {});
  EXPECT_EQ(linked.status, 0) << linked.out;
  EXPECT_EQ(box.read(solo + ".PZI"), pzi_bank({{0, {0, 60, NL, NL, 16540}}, {1, {60, 100, NL, NL, 16540}}},
                                              flipped(snare) + flipped(kick)));
  for (const std::string command : {"IZ", "IH", "CZ", "IA"}) {
    const auto r = box.run({command, solo}, {}, {solo + ".LAI"});
    EXPECT_EQ(r.status, 0) << command << r.out;
    EXPECT_NE(r.out.find(solo + ".PZI    " + sjis("をオープンします。")), std::string::npos) << command;
  }
  std::set<std::string> made;
  for (const std::string extension : {".PZI", ".LAI", ".LZI", ".HTM", ".P86"}) made.insert(name_of(file_path(solo + extension)));
  EXPECT_EQ(box.added_since(before), made);
  const std::string lzi = box.read(solo + ".LZI");
  EXPECT_EQ(lzi.substr(0, lzi.find('\r')), solo + ".PZI");
  // The converted bank comes back under its name too, in another folder.
  box.mkdir("back");
  EXPECT_EQ(box.run({"C", "../" + solo}, {}, {}, "back").status, 0);
  EXPECT_EQ(box.read("back/" + solo + ".PZI").substr(2336), box.read(solo + ".PZI").substr(2336));
}

// A search-path folder and a name are joined with the system's separator
// each read on its own: a UTF-8 folder whose last byte is a Shift-JIS lead
// byte (ド ends in 0x89) still holds the Shift-JIS names of a DOS list, in
// FPD, PVI and PMD alike.
TEST(Shell, Utf8FolderOnTheSearchPathHoldsShiftJisNames) {
  Sandbox box;
  const std::string folder = "サウンド", so = sjis("ソ"), table = sjis("表");
  box.mkdir(folder);
  box.write(folder + "/" + so + ".PC8", tone_bytes(100, 1));
  box.write(folder + "/" + table + ".PC8", tone_bytes(60, 2));
  box.write("S.LFI", "#OUT\r\n#" + so + ".PC8\r\n#" + table + ".PC8\r\n");
  const std::string where = (box.path() / folder).string();
  const auto linked = box.run({"L", "S"}, {{"FPD", where}}, {});
  ASSERT_EQ(linked.status, 0) << linked.out;
  const std::string bank = pzi_bank({{0, {0, 100, NL, NL, 16540}}, {1, {100, 60, NL, NL, 16540}}},
                                    flipped(tone_bytes(100, 1)) + flipped(tone_bytes(60, 2)));
  EXPECT_EQ(box.read("OUT.PZI"), bank);
  box.write(folder + "/" + so + ".PZI", bank);
  const auto listed = box.run({"I", so}, {{"PVI", where}});
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_NE(listed.out.find("@001:00000064 0000003C"), std::string::npos) << listed.out;
  ASSERT_EQ(box.run({"CZ", "OUT"}, {}, {}).status, 0);
  box.write(folder + "/" + table + ".P86", box.read("OUT.P86"));
  const auto converted = box.run({"C", table}, {{"PMD", where}}, {});
  EXPECT_EQ(converted.status, 0) << converted.out;
  EXPECT_EQ(box.read(table + ".PZI").substr(2336), bank.substr(2336));
}

// A Shift-JIS character is a lead byte (0x81-0x9F, 0xE0-0xFC) and a second
// byte (0x40-0x7E, 0x80-0xFC): the second byte 0x5C of the characters at
// the edges of both ranges is no separator, and a byte that is no second
// byte ('/', or anything after 0x80, which leads nothing) stays what it is.
TEST(Shell, ShiftJisCharactersAtTheEdgesOfTheirRanges) {
  Sandbox box;
  struct Case {
    std::string listed;  // as the list names it
    std::string file;    // where it is
  };
  std::vector<Case> cases = {
      {"\x9F\x5C.PC8", "\x9F\x5C.PC8"},  // 歃
      {"\xE0\x5C.PC8", "\xE0\x5C.PC8"},  // 濬
      {"\xFA\x5C.PC8", "\xFA\x5C.PC8"},  // 纊
      {"\xFB\x5C.PC8", "\xFB\x5C.PC8"},  // 犾
  };
#ifndef _WIN32
  // Bytes that are no character name no file on Windows.
  cases.push_back({"A\x80\\X.PC8", "A\x80/X.PC8"});  // 0x80 leads nothing: a folder
  cases.push_back({"A\xA0\\X.PC8", "A\xA0/X.PC8"});  // nor 0xA0, after the first range
  cases.push_back({"A\xDF\\X.PC8", "A\xDF/X.PC8"});  // nor 0xDF, before the second
  cases.push_back({"A\xFD\\X.PC8", "A\xFD/X.PC8"});  // nor 0xFD, after it
  cases.push_back({"\x81/Y.PC8", "\x81/Y.PC8"});      // '/' is no second byte: a folder
#endif
  std::string list = "#OUT\r\n";
  std::map<int, Slot> slots;
  std::string pcm;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const auto slash = cases[k].file.find('/');
    if (slash != std::string::npos) box.mkdir(cases[k].file.substr(0, slash));
    const std::string bytes = tone_bytes(10 + k, static_cast<int>(k));
    box.write(cases[k].file, bytes);
    list += "#" + cases[k].listed + "\r\n";
    slots[static_cast<int>(k)] = Slot{static_cast<std::uint32_t>(pcm.size()), static_cast<std::uint32_t>(bytes.size()), NL, NL, 16540};
    pcm += flipped(bytes);
  }
  box.write("S.LFI", list);
  const auto r = box.run({"L", "S"}, {}, {});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(box.read("OUT.PZI"), pzi_bank(slots, pcm));
#ifndef _WIN32
  // A typed name: the bank in the folder, its definition file here.
  box.write("\x81/X.PZI", box.read("OUT.PZI"));
  const auto defined = box.run({"IZ", "\x81/X"}, {}, {});
  EXPECT_EQ(defined.status, 0) << defined.out;
  ASSERT_TRUE(box.exists("X.LZI"));
  EXPECT_EQ(box.read("X.LZI").substr(0, 7), "X.PZI\r\n");
#endif
}

// A file of the wrong kind for a command says what it is and which command
// takes it, in both languages: every command over a bank, a .P86 bank, a
// list, a raw sample, a WAV, a bank's page, an empty file and a bank cut
// short ("PZI" and nothing more).
TEST(Shell, FilesOfTheWrongKindSayWhatTheyAre) {
  struct Hint {
    std::string japanese, english;
  };
  const Hint pzi{"これは .PZI バンクです。.P86 には korvex CZ で変換できます。", "this is a .PZI bank: convert it to .P86 with korvex CZ"};
  const Hint bank{"これは .PZI バンクです。音色の一覧は korvex I で、サンプルへの分割は korvex U でできます。",
                  "this is a .PZI bank: list its tones with korvex I, split it into samples with korvex U"};
  const Hint p86{"これは .P86 バンクです。.PZI には korvex C で変換できます。", "this is a .P86 bank: convert it to .PZI with korvex C"};
  const Hint list{"これはリストです。バンクは korvex L でリンクできます。", "this is a list: link a bank from it with korvex L"};
  const Hint audio{"これはオーディオファイルです。リストに #K.WAV と書いて、korvex L でリンクできます。",
                   "this is an audio file: name it in a list (#K.WAV) and link that with korvex L"};
  const Hint a_wav{"これはオーディオファイルです。リストに #A.WAV と書いて、korvex L でリンクできます。",
                   "this is an audio file: name it in a list (#A.WAV) and link that with korvex L"};
  const Hint page{"これはバンクのページです。ブラウザーで開いてください。", "this is a bank's page: open it in a browser"};
  const Hint none_bank{".PZI バンクではありません。.PZI バンクは 2336 バイトのヘッダーで始まります。",
                       "this is no .PZI bank: a .PZI bank begins with a header of 2336 bytes"};
  const Hint cut{"バンクがヘッダーの途中で終わっています。切れたファイルです。", "the bank ends inside its header: the file was cut short"};
  struct Case {
    std::string command, file;
    Hint hint;
  };
  std::vector<Case> cases = {
      {"L", "B.PZI", bank},  {"L", "B.P86", p86},  {"L", "K.WAV", audio},    {"L", "CUT.PZI", bank},
      {"C", "B.PZI", pzi},   {"C", "S.LFI", list}, {"C", "K.WAV", audio},    {"C", "P.HTM", page}, {"C", "CUT.PZI", pzi},
      {"CZ", "B.P86", p86},  {"CZ", "S.LFI", list}, {"CZ", "K.WAV", audio},  {"CZ", "P.HTM", page},
      {"CZ", "R.PC8", none_bank}, {"CZ", "E.PZI", none_bank}, {"CZ", "CUT.PZI", cut},
      // Named as a list names it: the file's own name, behind either separator.
      {"L", "DIR\\A.WAV", a_wav}, {"L", "DIR/A.WAV", a_wav},
      // A bank's page as IH writes it: its style sheet's lines begin with '#'.
      {"L", "B.HTM", page}, {"L", "P.HTM", page},
  };
  for (const std::string command : {"I", "U"}) {
    for (const auto& [file, hint] : std::vector<std::pair<std::string, Hint>>{{"B.P86", p86}, {"S.LFI", list},
                                                                           {"S.LZI", list}, {"Q.HTM", page},
                                                                           {"R.PC8", none_bank}, {"K.WAV", audio},
                                                                           {"P.HTM", page}, {"E.PZI", none_bank},
                                                                           {"CUT.PZI", cut}}) {
      cases.push_back({command, file, hint});
    }
  }
  Sandbox box;
  box.write("B.PZI", pzi_bank({{0, {0, 4, NL, NL, 8000}}}, "abcd"));
  ASSERT_EQ(box.run({"CZ", "B"}, {}, {}).status, 0);
  ASSERT_EQ(box.run({"IH", "B"}, {}, {}).status, 0);
  box.write("S.LFI", "#OUT\r\n#R.PC8\r\n");
  box.write("R.PC8", tone_bytes(300, 1));
  box.write("K.WAV", "RIFF" + le32(36 + 4) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(8000) +
                         le32(8000) + std::string("\x01\x00\x08\x00", 4) + "data" + le32(4) + "\x80\x90\xA0\xB0");
  box.write("P.HTM", "<!DOCTYPE html>\n<html lang=\"en\"><title>B.PZI</title></html>\n");
  box.write("Q.HTM", "<html>\n<head><title>B.PZI</title></head></html>\n");
  box.write("S.LZI", "OUT\r\n0=R.PC8\r\n");
  box.write("DIR/A.WAV", box.read("K.WAV"));
  box.write("E.PZI", "");
  box.write("CUT.PZI", "PZI");
  for (const auto& c : cases) {
    const auto japanese = box.run({c.command, c.file});
    EXPECT_EQ(japanese.status, 1) << c.command << " " << c.file;
    EXPECT_NE(japanese.out.find(sjis(c.hint.japanese) + "\n"), std::string::npos) << c.command << " " << c.file;
    const auto english = box.run({c.command, c.file}, english_environment());
    EXPECT_EQ(english.status, 1) << c.command << " " << c.file;
    EXPECT_NE(english.out.find(c.hint.english + "\n"), std::string::npos) << c.command << " " << c.file << english.out;
    for (const std::string made : {"OUT.PZI", "K.PZI", "S.PZI", "P.PZI", "CUT.P86", "S.P86", "K.P86", "P.P86", "R.P86",
                                   "overview[hidden].PZI"}) {
      EXPECT_FALSE(box.exists(made)) << c.command << " " << c.file << " made " << made;
    }
  }
}

// A Shift-JIS name reaches a UTF-8 document (the JSON listing, the page) as
// the characters the console shows; only bytes that are neither UTF-8 nor
// Shift-JIS become U+FFFD.
TEST(Shell, ShiftJisNamesInUtf8Documents) {
  Sandbox box;
  for (const std::string& name : {sjis("ドラム"), std::string("\x83\x68\xFF")}) {
    box.write(name + ".PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}}, "abc"));
  }
  const auto drum = box.run({"I", sjis("ドラム"), "--json"});
  EXPECT_EQ(drum.out.substr(0, 24), "{\"bank\": \"ドラム.PZI\"");
  const auto odd = box.run({"I", "\x83\x68\xFF", "--json"});
  EXPECT_EQ(odd.out.substr(0, 21), "{\"bank\": \"ド\xEF\xBF\xBD.PZI\"");
  ASSERT_EQ(box.run({"IH", sjis("ドラム")}, {}, {}).status, 0);
  EXPECT_NE(box.read(sjis("ドラム") + ".HTM").find("<title>ドラム.PZI"), std::string::npos);
}

}  // namespace
}  // namespace korvex::test
