// Nothing lost: outputs are whole or absent after any failure or
// interruption, a run never replaces what it read or wrote, and a failing
// console is a failure.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace {

constexpr std::uint32_t NL = 0xFFFFFFFF;
const std::string kBuilding = "ＰＺＩヘッダー作成中";
const std::string kSame = "入力ファイルと同じファイルには出力できません。";

std::set<std::string> partial_files(const Sandbox& box) {
  std::set<std::string> found;
  for (const auto& [name, content] : box.files()) {
    if (name.find(".korvex-partial-") != std::string::npos) found.insert(name);
  }
  return found;
}

// Four raw samples of 8 MiB and the bank that links them.
struct BigLink {
  std::string bank;
  explicit BigLink(const Sandbox& box) {
    std::map<int, Slot> slots;
    std::string data;
    std::string list = "#BIG\n";
    for (int k = 0; k < 4; ++k) {
      const std::string sample = tone_bytes(8 << 20, k);
      const std::string name = std::string("S").append(std::to_string(k)).append(".PC8");
      box.write(name, sample);
      list += "#" + name + "\n";
      slots[k] = Slot{static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(sample.size()), NL, NL, 16540};
      data += flipped(sample);
    }
    box.write("BIG.LFI", list);
    bank = pzi_bank(slots, data);
  }
};

TEST(Commit, InterruptedRunsLeaveTheOlderOrTheWholeNewOutput) {
  Sandbox box;
  const BigLink link(box);
  const std::string older = pzi_bank({{0, {0, 5, NL, NL, 8000}}}, "older");
  const std::string p86_older = p86_bank({}, 1552);
  box.write("CONV.PZI", pzi_bank({{0, {0, 12 << 20, NL, NL, 16540}}}, flipped(tone_bytes(12 << 20, 9))));
  const std::string p86_expected = p86_bank({{0, {1552, 12 << 20}}}, 1552 + (12 << 20), tone_bytes(12 << 20, 9));
  int interrupted = 0;
  for (const int signal_number : {SIGKILL, SIGTERM, SIGINT}) {
    for (const int ms : {1, 8, 30}) {
      box.write("BIG.PZI", older);
      auto r = box.run_signalled({"L", "BIG"}, std::chrono::milliseconds(ms), signal_number);
      interrupted += r.signal == signal_number;
      const std::string bank = box.read("BIG.PZI");
      EXPECT_TRUE(bank == older || bank == link.bank) << "signal " << signal_number << " after " << ms << " ms";
      if (signal_number != SIGKILL) {
        EXPECT_EQ(partial_files(box), std::set<std::string>{}) << ms;
      }

      box.write("CONV.P86", p86_older);
      r = box.run_signalled({"CZ", "CONV"}, std::chrono::milliseconds(ms), signal_number);
      const std::string p86 = box.read("CONV.P86");
      EXPECT_TRUE(p86 == p86_older || p86 == p86_expected) << "signal " << signal_number << " after " << ms << " ms";
      if (signal_number != SIGKILL) {
        EXPECT_EQ(partial_files(box), std::set<std::string>{}) << ms;
      }
      // A SIGKILL cannot be answered: its temporary stays, under its hidden name.
      for (const auto& name : partial_files(box)) std::filesystem::remove(box.path() / name);
    }
  }
  EXPECT_GT(interrupted, 0) << "no run was stopped before it ended";
}

TEST(Commit, EveryEndingRemovesItsTemporary) {
  Sandbox box;
  const BigLink link(box);
  const std::string older = pzi_bank({{0, {0, 5, NL, NL, 8000}}}, "older");
  int interrupted = 0;
  for (const int signal_number : {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU}) {
    for (const int ms : {4, 20}) {
      box.write("BIG.PZI", older);
      const auto r = box.run_signalled({"L", "BIG"}, std::chrono::milliseconds(ms), signal_number);
      interrupted += r.signal == signal_number;
      const std::string bank = box.read("BIG.PZI");
      EXPECT_TRUE(bank == older || bank == link.bank) << "signal " << signal_number << " after " << ms << " ms";
      EXPECT_EQ(partial_files(box), std::set<std::string>{}) << "signal " << signal_number << " after " << ms << " ms";
    }
  }
  EXPECT_GT(interrupted, 0) << "no run was stopped before it ended";
  // A bank that outgrows the size limit fails like a full disk: its error
  // line names it, the older bank stays and no temporary is left.
  box.write("BIG.PZI", older);
  const auto r = box.run_shell("ulimit -f 2048; \"$KORVEX\" L BIG; echo \"status $?\"");
  const std::string tail =
      sjis(error_line("ファイルが書き込めません。", "BIG.PZI") + reason_line("ファイルが大きすぎます") + "status 1\n");
  EXPECT_TRUE(r.out.ends_with(tail)) << r.out.substr(r.out.size() > 120 ? r.out.size() - 120 : 0);
  EXPECT_EQ(box.read("BIG.PZI"), older);
  EXPECT_EQ(partial_files(box), std::set<std::string>{});
}

// A replaced file's owner and group stay its own where the run may give
// them (the group alone where only that may be given), its permission bits
// with them, never set-user-ID or set-group-ID; without the older group the
// group bits are those of a new file.
TEST(Commit, ReplacedFileKeepsItsOwnerOrLosesItsPrivilege) {
  if (::geteuid() != 0) GTEST_SKIP() << "running korvex as another user needs root";
  if (::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
  struct Case {
    const char* what;
    uid_t old_user;
    gid_t old_group;
    mode_t old_mode;
    const char* as;  // setpriv's options, or "" for root
    uid_t new_user;
    gid_t new_group;
    mode_t new_mode;
  };
  // An output is data: it never carries set-user-ID or set-group-ID.
  const char* nobody = "--reuid=65534 --regid=65534 --clear-groups";
  const char* member_of_users = "--reuid=65534 --regid=65534 --groups=100";
  const Case cases[] = {
      {"root over nobody's 4755", 65534, 65534, 04755, "", 65534, 65534, 0755},
      {"root over nobody's 0666", 65534, 65534, 0666, "", 65534, 65534, 0666},
      {"root over nobody:root 2750", 65534, 0, 02750, "", 65534, 0, 0750},
      {"nobody over nobody:root 2750", 65534, 0, 02750, nobody, 65534, 65534, 0740},
      {"nobody over root's 4755", 0, 0, 04755, nobody, 65534, 65534, 0745},
      {"nobody over root's 0644", 0, 0, 0644, nobody, 65534, 65534, 0644},
      {"nobody over nobody's 6755", 65534, 65534, 06755, nobody, 65534, 65534, 0755},
      {"a member of users over root:users 0664", 0, 100, 0664, member_of_users, 65534, 100, 0664},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.write("EVIL.PZI", pzi_bank({{0, {0, 100, NL, NL, 16540}}}, tone_bytes(100, 1)));
    box.write("TEMP_000.PC8", "older");
    const auto out = box.path() / "TEMP_000.PC8";
    ASSERT_EQ(::chmod(box.path().c_str(), 0777), 0);
    ASSERT_EQ(::chown(out.c_str(), c.old_user, c.old_group), 0);
    ASSERT_EQ(::chmod(out.c_str(), c.old_mode), 0);
    const std::string as = *c.as != 0 ? std::string("setpriv ") + c.as + " " : "";
    const auto r = box.run_shell("umask 022; " + as + "\"$KORVEX\" U EVIL >/dev/null; echo $?", {}, {"TEMP_000.PC8"});
    EXPECT_EQ(r.out, "0\n") << c.what;
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.new_user) << c.what;
    EXPECT_EQ(st.st_gid, c.new_group) << c.what;
    EXPECT_EQ(st.st_mode & 07777, c.new_mode) << c.what << std::oct << " mode " << (st.st_mode & 07777);
    EXPECT_EQ(box.read("TEMP_000.PC8"), flipped(tone_bytes(100, 1))) << c.what;
  }
}

// Root in a folder a user may write: a hard link or a symlink to a root
// program under an output's name gives a plain data file, never a
// set-user-ID one, and the program stays as it was. A file's ACL is kept.
TEST(Commit, NoOutputIsAPrivilegedFileAndAnAclIsKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "a root program of the test's own needs root";
  if (::system("command -v setfacl getfacl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setfacl";
  Sandbox box;
  box.mkdir("shared");
  box.write("PROGRAM", "#!/bin/sh\nid\n");
  const auto program = box.path() / "PROGRAM";
  ASSERT_EQ(::chmod(program.c_str(), 04755), 0);
  box.write("shared/EVIL.PZI", pzi_bank({{0, {0, 100, NL, NL, 16540}}, {1, {100, 50, NL, NL, 16540}},
                                         {2, {150, 30, NL, NL, 16540}}},
                                        tone_bytes(180, 1)));
  ASSERT_EQ(::chmod((box.path() / "shared").c_str(), 0777), 0);
  const auto r = box.run_shell(
      "umask 022; cd shared && ln ../PROGRAM TEMP_000.PC8 && ln -s ../PROGRAM TEMP_001.PC8 && "
      ": > TEMP_002.PC8 && chmod 0640 TEMP_002.PC8 && setfacl -m u:4242:rw- TEMP_002.PC8 && "
      "\"$KORVEX\" U EVIL >/dev/null && getfacl -n -c TEMP_002.PC8",
      {}, {"shared/TEMP_000.PC8", "shared/TEMP_001.PC8", "shared/TEMP_002.PC8"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "user::rw-\nuser:4242:rw-\ngroup::r--\nmask::rw-\nother::---\n\n");
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
  EXPECT_EQ(box.read("PROGRAM"), "#!/bin/sh\nid\n");
  for (const auto& [name, mode] : std::vector<std::pair<std::string, mode_t>>{
           {"shared/TEMP_000.PC8", 0755}, {"shared/TEMP_001.PC8", 0644}, {"shared/TEMP_002.PC8", 0660}}) {
    ASSERT_EQ(::lstat((box.path() / name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(st.st_mode & 07777, mode) << name << std::oct << " mode " << (st.st_mode & 07777);
  }
  EXPECT_EQ(box.read("shared/TEMP_000.PC8"), flipped(tone_bytes(100, 1)));
}

TEST(Commit, TwoUnlinksInOneFolderDoNotMistakeEachOthersFiles) {
  Sandbox box;
  std::map<int, Slot> slots;
  for (int n = 0; n < 16; ++n) slots[n] = Slot{static_cast<std::uint32_t>(n * 64), 64, NL, NL, 16540};
  box.write("B.PZI", pzi_bank(slots, tone_bytes(16 * 64, 3)));
  const auto r = box.run_shell(
      "for i in $(seq 100); do \"$KORVEX\" U B > a.out & \"$KORVEX\" U B > b.out; wait $!; s=$?; "
      "cat a.out b.out; done");
  EXPECT_EQ(r.out.find(sjis("入力ファイルと同じファイルには出力できません。")), std::string::npos);
  EXPECT_EQ(partial_files(box), std::set<std::string>{});
}

// A signal ignored when the run began (nohup's way) stays ignored: the run
// goes on to its end.
TEST(Commit, SignalIgnoredAtStartStaysIgnored) {
  Sandbox box;
  const BigLink link(box);
  for (const char* delay : {"0", "0.002", "0.01", "0.03"}) {
    // The signal is sent once the shell has set its trap (it says so in
    // TRAPPED), however slow the machine.
    const auto r = box.run_shell(std::string("rm -f TRAPPED; sh -c 'trap \"\" HUP; : > TRAPPED; exec \"$KORVEX\" L BIG' "
                                             ">/dev/null & p=$!; while [ ! -e TRAPPED ]; do sleep 0.001; done; sleep ") +
                                     delay + "; kill -HUP $p 2>/dev/null; wait $p; echo $?",
                                 {}, {"BIG.PZI", "TRAPPED"});
    EXPECT_EQ(r.out, "0\n") << delay;
    EXPECT_EQ(box.read("BIG.PZI"), link.bank) << delay;
  }
}

// Redirected to a device, the texts are held and written in a few large
// writes, as for a file: not one write per progress line.
TEST(Commit, HeldConsoleOutputGoesOutInFewWrites) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace here";
  Sandbox box;
  write_numbered_samples(box, "MANY", 100, [](int) -> std::size_t { return 50; });
  const auto r = box.run_shell("strace -e trace=write -o trace.txt \"$KORVEX\" L MANY >/dev/null; "
                               "grep -c '^write(1,' trace.txt");
  EXPECT_LE(std::stoi(r.out), 4) << r.out;
}

TEST(Commit, PipeClosedEarlyKeepsTheOlderBank) {
  Sandbox box;
  const BigLink link(box);
  const std::string older = pzi_bank({{0, {0, 5, NL, NL, 8000}}}, "older");
  box.write("BIG.PZI", older);
  // The pipe's reading end is closed before the run begins: its first
  // write meets it closed, whatever the machine's load.
  const auto r = box.run_shell("python3 -c 'import os, subprocess, sys; r, w = os.pipe(); os.close(r); "
                               "print(subprocess.run([sys.argv[1], \"L\", \"BIG\"], stdout=w).returncode)' \"$KORVEX\"");
  EXPECT_EQ(r.out, "-13\n");  // SIGPIPE, as a shell's pipe reports it (141)
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(box.read("BIG.PZI"), older);
  EXPECT_EQ(partial_files(box), std::set<std::string>{});
}

TEST(Commit, ListsSavedWithAByteOrderMark) {
  Sandbox box;
  const std::string kick = tone_bytes(100, 1), snare = tone_bytes(50, 2);
  box.write("KICK.PC8", kick);
  box.write("SNARE.PC8", snare);
  box.write("SONG.LFI", "\xEF\xBB\xBF#SONG\r\n#KICK.PC8\r\n#SNARE.PC8\r\n");
  expect_console(box.run({"L", "SONG"}), banner() + kBuilding + "..\n" + create_line("SONG.PZI") +
                                             link_line("KICK.PC8") + link_line("SNARE.PC8") + kDone, 0);
  const std::string expected =
      pzi_bank({{0, {0, 100, NL, NL, 16540}}, {1, {100, 50, NL, NL, 16540}}}, flipped(kick) + flipped(snare));
  EXPECT_EQ(box.read("SONG.PZI"), expected);
  box.write("LZ.LZI", "\xEF\xBB\xBFZONG\r\n0= /PN /R16540 KICK.PC8\r\n1= /PN SNARE.PC8\r\n");
  ASSERT_EQ(box.run({"L", "LZ"}).status, 0);
  EXPECT_EQ(box.read("ZONG.PZI"),
            pzi_bank({{0, {0, 100, NL, NL, 16540}}, {1, {100, 50, NL, NL, 16000}}}, flipped(kick) + flipped(snare)));
}

// UTF-16 as a byte string, with its byte order mark.
std::string utf16(const std::u16string& text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(Commit, ListsSavedAsUtf16OrNotTextAtAll) {
  const std::string kick = tone_bytes(100, 1);
  const std::string bank = pzi_bank({{0, {0, 100, NL, NL, 8000}}}, flipped(kick));
  const std::string not_text = "テキストファイルではありません。";
  for (const bool big_endian : {false, true}) {
    Sandbox box;
    // The names come out as UTF-8, and follow the UTF-8 name rule.
    box.write("ドラム.PC8", kick);
    box.write("SONG.LFI", utf16(u"#SONG\r\n#ドラム.PC8,8000\r\n", big_endian));
    const auto r = box.run({"L", "SONG"}, {{"KORVEX_CHARSET", "utf-8"}});
    EXPECT_EQ(r.out, banner() + kBuilding + ".\n" + "SONG.PZI    を作成します。\n" + "ドラ.PC8    をリンクします。\n" + kDone);
    EXPECT_EQ(box.read("SONG.PZI"), bank);
    box.write("KICK.PC8", kick);
    box.write("Z.LZI", utf16(u"ZONG\r\n0= /PN /R8000 KICK.PC8\r\n", big_endian));
    ASSERT_EQ(box.run({"L", "Z"}).status, 0);
    EXPECT_EQ(box.read("ZONG.PZI"), bank);
    // A surrogate without its partner, or a last byte alone, is no UTF-16 text.
    box.write("BAD.LFI", utf16(u"#BAD\r\n#A", big_endian) + (big_endian ? "\xD8\x3D" : "\x3D\xD8") + "\0\n");
    expect_console(box.run({"L", "BAD"}), banner() + kBuilding + error_line(not_text, "BAD.LFI"), 1);
    box.write("HIGH.LFI", utf16(u"#HIGH\r\n#", big_endian) + (big_endian ? std::string("\xD8\x00", 2) : std::string("\x00\xD8", 2)) +
                             utf16(u"A.PC8\r\n", big_endian).substr(2));
    expect_console(box.run({"L", "HIGH"}), banner() + kBuilding + error_line(not_text, "HIGH.LFI"), 1);
    // A character outside the Basic Multilingual Plane, as a surrogate pair.
    box.write("\xF0\x9D\x84\x9E.PC8", kick);  // U+1D11E
    box.write("CLEF.LFI", utf16(u"#CLEF\r\n#\U0001D11E.PC8,8000\r\n", big_endian));
    ASSERT_EQ(box.run({"L", "CLEF"}).status, 0);
    EXPECT_EQ(box.read("CLEF.PZI"), bank);
    box.write("ODD.LFI", utf16(u"#ODD\r\n", big_endian) + "#");
    expect_console(box.run({"L", "ODD"}), banner() + kBuilding + error_line(not_text, "ODD.LFI"), 1);
    EXPECT_FALSE(box.exists("BAD.PZI"));
    EXPECT_FALSE(box.exists("ODD.PZI"));
  }
  Sandbox box;
  box.write("A.PC8", kick);
  // UTF-16 without its mark, a NUL in the bank line: no text a list can be.
  box.write("N.LFI", std::string("#\0S\0\n\0#\0A\0.\0P\0C\0008\0\n\0", 20));
  expect_console(box.run({"L", "N"}), banner() + kBuilding + error_line(not_text, "N.LFI"), 1);
  box.write("D.LFI", std::string("#DE\0MO\n#A.PC8\n", 15));
  expect_console(box.run({"L", "D"}), banner() + kBuilding + error_line(not_text, "D.LFI"), 1);
  // A bank line that names no bank.
  const std::string no_name = "バンクのファイル名がありません。";
  for (const std::string list : {"#\n#A.PC8\n", "#,1\n#A.PC8\n", "#  \n#A.PC8\n"}) {
    box.write("E.LFI", list);
    expect_console(box.run({"L", "E"}), banner() + kBuilding + error_line(no_name, "E.LFI"), 1);
  }
  box.write("E.LZI", "  \n0=A.PC8\n");
  expect_console(box.run({"L", "E.LZI"}), banner() + kBuilding + error_line(no_name, "E.LZI"), 1);
  EXPECT_EQ(box.files().size(), 5u);
}

TEST(Commit, OnlyBanksAreReplacedByABank) {
  const std::string not_a_bank = ".PZIでないファイルは上書きできません。";
  Sandbox box;
  const std::string kick = tone_bytes(100, 1);
  box.write("KICK.PC8", kick);
  box.write("SNARE.PC8", tone_bytes(50, 2));
  // A list whose bank line was forgotten: the first sample would become the bank.
  box.write("SONG.LFI", "#KICK.PC8\n#SNARE.PC8\n");
  expect_console(box.run({"L", "SONG"}),
                 banner() + kBuilding + ".\n" + create_line("KICK.PC8") + error_line(not_a_bank, "KICK.PC8"), 1);
  EXPECT_EQ(partial_files(box), std::set<std::string>{});
  // An empty file and an older bank may be replaced.
  box.write("EMPTY.PZI", "");
  box.write("E.LFI", "#EMPTY\n#SNARE.PC8\n");
  EXPECT_EQ(box.run({"L", "E"}, {}, {"EMPTY.PZI"}).status, 0);
  EXPECT_EQ(box.run({"L", "E"}, {}, {"EMPTY.PZI"}).status, 0);
  // The definition file would replace the bank just made.
  box.write("X.LFI", "#B.MMI\n#SNARE.PC8\n");
  expect_console(box.run({"LP", "X"}), banner() + kBuilding + ".\n" + create_line("B.MMI") + link_line("SNARE.PC8") +
                                           create_line("B.MMI") + error_line(kSame, "B.MMI"), 1);
  EXPECT_EQ(box.read("B.MMI").substr(0, 4), "PZI1");
  // The definition file of I would replace the bank it lists.
  box.write("B.LAI", pzi_bank({{0, {0, 0, NL, NL, 8000}}}));
  expect_console(box.run({"IA", "B.LAI"}), banner() + open_line("B.LAI") +
                                               "\nTone:Top Adr  Size     Loop St. Loop Ed. Rate\n" +
                                               "@000:00000000 00000000 FFFFFFFF FFFFFFFF  8000Hz\n" +
                                               create_line("B.LAI") + error_line(kSame, "B.LAI"), 1);
}

TEST(Commit, StandardOutputClosedOrFailing) {
  Sandbox box;
  box.write("A.PC8", tone_bytes(100, 1));
  box.write("S.LFI", "#OUT\n#A.PC8\n");
  // A closed standard output is a failed one: the run ends before it writes
  // any file, whatever the command.
  // Standard error says so, in the user's language.
  for (const std::string command : {"L S", "I S", "LP S", "U S", "X S"}) {
    const auto r = box.run_shell("\"$KORVEX\" " + command + " >&-; echo $?");
    EXPECT_EQ(r.out, "1\n") << command;
    EXPECT_EQ(r.err, sjis("korvex: 標準出力に書き込めません: ファイル記述子が正しくありません\n")) << command;
  }
  EXPECT_EQ(box.files().size(), 2u);
  auto r = box.run_shell("\"$KORVEX\" L S 2>/dev/null >/dev/null; echo $?");
  EXPECT_EQ(r.out, "0\n");
  EXPECT_EQ(box.read("OUT.PZI"), pzi_bank({{0, {0, 100, NL, NL, 16540}}}, flipped(tone_bytes(100, 1))));
  r = box.run_shell("\"$KORVEX\" I OUT > /dev/full; echo $?");
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(r.err, sjis("korvex: 標準出力に書き込めません: デバイスに空きがありません\n"));
  r = box.run_shell("LANG=en_US.UTF-8 \"$KORVEX\" I OUT > /dev/full; echo $?");
  EXPECT_EQ(r.err, "korvex: standard output: No space left on device\n");
  // The file size limit on a redirected output is its own failure: a
  // listing of 20 tones outgrows 512 bytes (and the line on standard error,
  // a file too, does not).
  std::map<int, Slot> many;
  for (int n = 0; n < 20; ++n) many[n] = Slot{0, 0, NL, NL, 8000};
  box.write("MANY.PZI", pzi_bank(many));
  r = box.run_shell("(ulimit -f 1; LANG=de_DE.UTF-8 \"$KORVEX\" I MANY > held.txt); echo $?");
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(r.err, "korvex: standard output: File too large\n");
  std::filesystem::remove(box.path() / "OUT.PZI");
  r = box.run_shell("\"$KORVEX\" L S > /dev/full; echo $?");
  EXPECT_EQ(r.out, "1\n");
  EXPECT_FALSE(box.exists("OUT.PZI"));
  EXPECT_EQ(partial_files(box), std::set<std::string>{});
  // The error the run was saying when standard output failed goes to
  // standard error too, before the line that says so.
  r = box.run_shell("LANG=en_US.UTF-8 \"$KORVEX\" I NOPE > /dev/full; echo $?");
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(r.err, "\nError:Cannot open the file.:NOPE.PZI\n"
                   "looked for: NOPE.PZI in the current folder (PVI is not set, so no other folder was searched)\n"
                   "korvex: standard output: No space left on device\n");
}

TEST(Commit, TargetsThatAreNotPlainFiles) {
  Sandbox box;
  box.write("B.PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}, {1, {3, 2, NL, NL, 8000}}}, "abcde"));
  ASSERT_EQ(::mkfifo((box.path() / "TEMP_000.PC8").c_str(), 0644), 0);
  auto r = box.run_shell("timeout 10 \"$KORVEX\" U B");
  expect_console(r, banner() + open_line("B.PZI") + create_line("TEMP_000.PC8") +
                        error_line("ファイルオープンができません。", "TEMP_000.PC8") + reason_line("ふつうのファイルではありません (FIFO かデバイスです)"), 1);
  std::filesystem::remove(box.path() / "TEMP_000.PC8");
  // A symlink is replaced by the new file; what it points to is never written.
  box.write("outside/KEEP", "keep");
  std::filesystem::create_symlink(box.path() / "outside/KEEP", box.path() / "TEMP_000.PC8");
  r = box.run({"U", "B"}, {}, {"TEMP_001.PC8"});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(std::filesystem::is_symlink(box.path() / "TEMP_000.PC8"));
  EXPECT_EQ(box.read("TEMP_000.PC8"), flipped("abc"));
  EXPECT_EQ(box.read("outside/KEEP"), "keep");
  // An existing target keeps its permission bits.
  ASSERT_EQ(::chmod((box.path() / "TEMP_001.PC8").c_str(), 0600), 0);
  ASSERT_EQ(box.run({"U", "B"}, {}, {"TEMP_000.PC8", "TEMP_001.PC8"}).status, 0);
  struct stat st {};
  ASSERT_EQ(::stat((box.path() / "TEMP_001.PC8").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The environment that makes korvex's system calls fail as `calls` says
// (tests/support/fail_calls.cpp).
Env failing(const std::string& calls) {
  std::string asan = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
  // (The failing calls are loaded before a sanitizer's runtime.)
  if (!asan.empty()) asan += ':';
  asan += "verify_asan_link_order=0";
  return {{"LD_PRELOAD", KORVEX_FAIL_CALLS}, {"KORVEX_TEST_FAIL", calls}, {"ASAN_OPTIONS", asan}};
}

// A flush that fails is a failed write, with its reason: the older file
// stays where the data's flush fails; an older file whose ACL cannot be
// read is not replaced. No temporary is left.
TEST(Commit, FailedFlushesAndAclReads) {
  struct Case {
    const char* what;
    const char* calls;
    const char* error;
    const char* reason;
    bool replaced;  // the new file is in place
  };
  const char* write_error = "ファイルが書き込めません。";
  const char* open_error = "ファイルオープンができません。";
  for (const Case& c : {Case{"the data's flush", "fsync=5@1", write_error, "入出力エラーです", false},
                        Case{"the data's flush on a full disk", "fsync=28@1", write_error, "デバイスに空きがありません", false},
                        Case{"the folder's flush, after the rename", "fsync=5@2", write_error, "入出力エラーです", true},
                        Case{"the older file's ACL", "lgetxattr=5", open_error, "入出力エラーです", false},
                        Case{"the older file's ACL, unreadable", "lgetxattr=13", open_error,
                             "置き換えるファイルの ACL が読めません", false}}) {
    Sandbox box;
    box.write("B.PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}}, "abc"));
    box.write("TEMP_000.PC8", "older");
    const auto r = box.run({"U", "B"}, failing(c.calls), {"TEMP_000.PC8"});
    expect_console(r, banner() + open_line("B.PZI") + create_line("TEMP_000.PC8") + error_line(c.error, "TEMP_000.PC8") +
                          reason_line(c.reason), 1);
    EXPECT_EQ(box.read("TEMP_000.PC8"), c.replaced ? flipped("abc") : "older") << c.what;
    EXPECT_EQ(partial_files(box), std::set<std::string>{}) << c.what;
  }
  // Every output is flushed, and its folder: two calls a commit.
  Sandbox box;
  box.write("B.PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}, {1, {3, 2, NL, NL, 8000}}}, "abcde"));
  const auto r = box.run({"U", "B"}, failing("fsync=5@4"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(box.read("TEMP_000.PC8"), flipped("abc"));
  EXPECT_EQ(box.read("TEMP_001.PC8"), flipped("de"));
}

// Rights exactly as they were: a default ACL of the folder does not land on
// a replaced file without one (mode and ACL as before, whatever the umask),
// while a new file gets it as any new file there does; where the file
// system takes no ACL, the group bits are the ACL's group entry, not its
// mask; an ACL is dropped where the new file cannot have the older group;
// an append-only folder is refused before a temporary is made.
TEST(Commit, RightsExactlyAsTheyWere) {
  if (::geteuid() != 0) GTEST_SKIP() << "ownership and chattr need root";
  if (::system("command -v setfacl getfacl setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setfacl or setpriv";
  Sandbox box;
  box.mkdir("shared");
  box.write("shared/B.PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}, {1, {3, 2, NL, NL, 8000}}, {2, {5, 1, NL, NL, 8000}}},
                                     "abcdef"));
  box.write("shared/TEMP_000.PC8", "older");
  box.write("shared/TEMP_001.PC8", "older");
  if (::system(("setfacl -d -m u:1000:rwx,o::--- " + (box.path() / "shared").string() + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no ACLs on this file system";
  }
  const auto r = box.run_shell(
      "cd shared && chmod 0644 TEMP_000.PC8 && chmod 0640 TEMP_001.PC8 && umask 077 && \"$KORVEX\" U B >/dev/null && "
      "for f in TEMP_000.PC8 TEMP_001.PC8 TEMP_002.PC8; do stat -c %a $f; getfacl -n -c -s $f; done",
      {}, {"shared/TEMP_000.PC8", "shared/TEMP_001.PC8"});
  ASSERT_EQ(r.status, 0) << r.err;
  // (getfacl -s lists only files with an ACL of more than the mode.)
  EXPECT_EQ(r.out, "644\n640\n660\nuser::rw-\nuser:1000:rwx\t#effective:rw-\ngroup::r-x\t#effective:r--\nmask::rw-\n"
                   "other::---\n\n");

  Sandbox plain;
  plain.write("B.PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}}, "abc"));
  plain.write("TEMP_000.PC8", "older");
  ASSERT_EQ(::chmod((plain.path() / "TEMP_000.PC8").c_str(), 0640), 0);
  ASSERT_EQ(::system(("setfacl -m u:4242:rw- " + (plain.path() / "TEMP_000.PC8").string()).c_str()), 0);
  const auto fallback = plain.run_shell("\"$KORVEX\" U B >/dev/null; stat -c %a TEMP_000.PC8; getfacl -n -c -s TEMP_000.PC8",
                                        failing("fsetxattr=95"), {"TEMP_000.PC8"});
  EXPECT_EQ(fallback.out, "640\n");

  Sandbox owned;
  owned.write("B.PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}}, "abc"));
  owned.write("TEMP_000.PC8", "older");
  const auto older = owned.path() / "TEMP_000.PC8";
  ASSERT_EQ(::chmod(owned.path().c_str(), 0777), 0);
  ASSERT_EQ(::chown(older.c_str(), 4242, 0), 0);
  ASSERT_EQ(::chmod(older.c_str(), 0660), 0);
  ASSERT_EQ(::system(("setfacl -m u:4243:rw- " + older.string()).c_str()), 0);
  const auto other_group = owned.run_shell(
      "setpriv --reuid=4242 --regid=4242 --clear-groups \"$KORVEX\" U B >/dev/null; stat -c '%u %g %a' TEMP_000.PC8; "
      "getfacl -n -c -s TEMP_000.PC8",
      {}, {"TEMP_000.PC8"});
  EXPECT_EQ(other_group.out, "4242 4242 640\n");

  Sandbox locked;
  locked.write("B.PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}}, "abc"));
  locked.write("TEMP_000.PC8", "older");
  if (::system(("chattr +a " + locked.path().string() + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no append-only folders here";
  }
  const auto refused = locked.run({"U", "B"});
  ::system(("chattr -a " + locked.path().string()).c_str());
  expect_console(refused, banner() + open_line("B.PZI") + create_line("TEMP_000.PC8") +
                              error_line("ファイルオープンができません。", "TEMP_000.PC8") +
                              reason_line("フォルダーが追記のみか変更不可に設定されています"), 1);
  EXPECT_EQ(locked.read("TEMP_000.PC8"), "older");
  EXPECT_EQ(partial_files(locked), std::set<std::string>{});
}

// An output whose folder is missing, or behind a file, says so under the
// error, in both languages.
TEST(Commit, MissingFoldersSayWhy) {
  Sandbox box;
  box.write("E.PC8", "x");
  box.write("afile", "");
  struct Case {
    std::string bank, japanese, english;
  };
  for (const Case& c : {Case{"out\\DEMO", "出力先のフォルダーがありません", "its folder does not exist"},
                        Case{"afile/DEMO", "パスの途中にフォルダーでないファイルがあります", "a part of its path is a file, not a folder"}}) {
    box.write("S.LFI", "#" + c.bank + "\r\n#E.PC8\r\n");
    const auto japanese = box.run({"L", "S"});
    EXPECT_EQ(japanese.status, 1);
    EXPECT_TRUE(japanese.out.ends_with(sjis(error_line("ファイルオープンができません。", c.bank + ".PZI") + reason_line(c.japanese))))
        << japanese.out;
    const auto english = box.run({"L", "S"}, english_environment());
    EXPECT_TRUE(english.out.ends_with("reason: " + c.english + "\n")) << english.out;
  }
}

// A folder where nothing can be created: the error names the output, and
// the older file there stays.
TEST(Commit, ReadOnlyFolder) {
  Sandbox box;
  box.write("in/B.PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}}, "abc"));
  const auto dir = box.path() / "ro";
  std::filesystem::create_directories(dir);
  bool mounted = false;
  if (::geteuid() == 0) {
    // Permission bits do not stop root: a read-only mount does.
    mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted) GTEST_SKIP() << "tmpfs cannot be mounted here";
  }
  box.write("ro/TEMP_000.PC8", "older");
  if (mounted) {
    ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  } else {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  const auto r = box.run({"U", "B"}, {{"PVI", "../in"}}, {}, "ro");
  // The system's reason: a read-only file system, or, for a user, no
  // permission to create there.
  expect_console(r, banner() + open_line("B.PZI") + create_line("TEMP_000.PC8") +
                        error_line("ファイルオープンができません。", "TEMP_000.PC8") +
                        reason_line(mounted ? "読み出し専用のファイルシステムです" : "アクセスが許可されていません"), 1);
  EXPECT_EQ(box.read("ro/TEMP_000.PC8"), "older");
  if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
}

TEST(Commit, ValuesThatDoNotFit) {
  Sandbox box;
  // A sparse raw sample of 4 GiB and 1000 bytes: its size has no 32 bits.
  // It lies in a folder of its own, found along FPD, so that the check of
  // the sandbox's files does not read it.
  Sandbox far;
  far.write("HUGE.PC8", "");
  std::filesystem::resize_file(far.path() / "HUGE.PC8", (std::uint64_t{1} << 32) + 1000);
  box.write("A.PC8", "abc");
  box.write("S.LFI", "#OUT\n#A.PC8\n#HUGE.PC8\n");
  expect_console(box.run({"L", "S"}, {{"FPD", far.path().string()}}),
                 banner() + kBuilding + ".." + error_line("ファイルが読み込めません。", "HUGE.PC8"), 1);
  EXPECT_FALSE(box.exists("OUT.PZI"));
  // A start that .P86's 24 bits cannot hold would name another tone's data.
  box.write("T.PZI", pzi_bank({{0, {0, 10, NL, NL, 8000}}, {1, {0xFFFFFF - 1552 + 1, 10, NL, NL, 8000}}}, "0123456789"));
  expect_console(box.run({"CZ", "T"}), banner() + ".PZI → .P86 コンバートをします。\n" + open_line("T.PZI") +
                                           create_line("T.P86") + "Ｐ８６ヘッダー作成中\n" +
                                           error_line(".P86のサイズをオーバーしてしまいます。", ""), 1);
  EXPECT_FALSE(box.exists("T.P86"));
}

}  // namespace
}  // namespace korvex::test
