// Faults from outside: every writing command with its output on a full file
// system, and inputs that are directories or cannot be read.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace {

constexpr std::uint32_t NL = 0xFFFFFFFF;
const std::string kWriteError = "ファイルが書き込めません。";

// A small tmpfs mounted at `dir`, filled to the last byte after `prepare`
// has put its files there. Needs root; the test is skipped otherwise.
class FullFileSystem {
 public:
  explicit FullFileSystem(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~FullFileSystem() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  void fill() const {
    const int fd = ::open((dir_ / "FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
};

struct FullCase {
  std::vector<std::string> args;
  Env env;
  std::string list;   // written into the full directory before it fills
  std::string older;  // an older output there, which must survive
  // What the console shows between the output's creation line and the
  // error line: a full disk is found where the header goes out, before
  // any data are read.
  std::string between = "";
};

TEST(Faults, EveryWritingCommandOnAFullFileSystem) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a full tmpfs needs root";
  const std::string sample = tone_bytes(3000, 2);
  const std::string bank = pzi_bank({{0, {0, 3000, NL, NL, 16540}}, {1, {0, 3000, 1, 2, 44100}}}, sample);
  const std::string p86 = p86_bank({{0, {1552, 3000}}}, 4552, sample);
  const Env search{{"FPD", "../in"}, {"PVI", "../in"}, {"PMD", "../in"}};
  const std::string list = "#..\\out\\BANK\n#A.PC8\n";
  const std::vector<FullCase> cases = {
      {{"L", "S"}, search, "#BANK\n#A.PC8\n", "BANK.PZI"}, {{"LA", "S"}, search, list, "BANK.LAI"},
      {{"LP", "S"}, search, list, "BANK.MMI"},               {{"LQ", "S"}, search, list, "BANK.LQI"},
      {{"IA", "BANK"}, search, "", "BANK.LAI"},             {{"IP", "BANK"}, search, "", "BANK.MMI"},
      {{"IQ", "BANK"}, search, "", "BANK.LQI"},             {{"IZ", "BANK"}, search, "", "BANK.LZI"},
      {{"U", "BANK"}, search, "", "TEMP_000.PC8"},          {{"UF", "BANK"}, search, "", "TEMP_000.FPV"},
      {{"UW", "BANK"}, search, "", "TEMP_000.WAV"},
      {{"CZ", "BANK"}, search, "", "BANK.P86", "Ｐ８６ヘッダー作成中\n"},
      {{"C", "BANK"}, search, "", "BANK.PZI", "ＰＺＩヘッダー作成中\n"},
  };

  for (const auto& c : cases) {
    Sandbox box;
    box.write("in/A.PC8", sample);
    box.write("in/BANK.PZI", bank);
    box.write("in/BANK.P86", p86);
    box.mkdir("out");
    FullFileSystem full(box.path() / "full");
    if (!full.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
    if (!c.list.empty()) box.write("full/S.LFI", c.list);
    // An older bank for a bank: only a bank may be replaced by one.
    const bool bank_output = c.older.ends_with(".PZI");
    box.write("full/" + c.older, bank_output ? pzi_bank({{3, {0, 0, NL, NL, 8000}}}) : "an older output");
    full.fill();
    // Every file that was there comes out the same: the older output too.
    const auto r = box.run(c.args, c.env, {}, "full");
    const std::string out = r.out;
    EXPECT_EQ(r.status, 1) << c.args[0];
    // The error names the output that could not be written, and why.
    const std::string tail =
        sjis(create_line(c.older) + c.between + error_line(kWriteError, c.older) + reason_line("デバイスに空きがありません"));
    EXPECT_TRUE(out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
        << c.args[0] << " ended with: " << out.substr(out.size() > 80 ? out.size() - 80 : 0);
    EXPECT_EQ(out.find(sjis(kDone)), std::string::npos) << c.args[0];
    for (const auto& [name, content] : box.files()) {
      EXPECT_EQ(name.find(".korvex-partial-"), std::string::npos) << c.args[0] << " left " << name;
    }
  }
}

struct InputCase {
  std::vector<std::string> args;
  std::string bad_name;  // made a directory, or a file whose reads fail
  std::string error;
  std::string extra_name, extra;  // a list naming the bad file
};

TEST(Faults, InputsThatAreDirectoriesOrUnreadable) {
  const std::string open_error = "ファイルオープンができません。";
  const std::string read_error = "ファイルが読み込めません。";
  const std::vector<InputCase> cases = {
      {{"I", "X"}, "X.PZI", open_error, "", ""},
      {{"U", "X"}, "X.PZI", open_error, "", ""},
      {{"C", "X"}, "X.P86", open_error, "", ""},
      {{"CZ", "X"}, "X.PZI", open_error, "", ""},
      {{"L", "X"}, "X.LFI", open_error, "", ""},
      {{"L", "S"}, "X.PC8", open_error, "S.LFI", "#B\n#X.PC8\n"},
  };
  for (const auto& c : cases) {
    Sandbox box;
    box.mkdir(c.bad_name);
    if (!c.extra_name.empty()) box.write(c.extra_name, c.extra);
    const auto r = box.run(c.args);
    EXPECT_EQ(r.status, 1) << c.bad_name;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(sjis(open_error)), std::string::npos) << c.bad_name;
  }
  // /proc/self/mem opens as a regular file whose first bytes cannot be read.
  const std::vector<InputCase> unreadable = {
      {{"I", "X"}, "X.PZI", read_error, "", ""},
      {{"UF", "X"}, "X.PZI", read_error, "", ""},
      {{"C", "X"}, "X.P86", read_error, "", ""},
      {{"L", "X"}, "X.LFI", read_error, "", ""},
      {{"L", "S"}, "X.PC8", read_error, "S.LFI", "#B\n#X.PC8\n"},
      {{"L", "T"}, "X.PC8", read_error, "T.LZI", "B\n0=X.PC8\n"},
  };
  for (const auto& c : unreadable) {
    Sandbox box;
    std::filesystem::create_symlink("/proc/self/mem", box.path() / c.bad_name);
    if (!c.extra_name.empty()) box.write(c.extra_name, c.extra);
    const auto r = box.run(c.args);
    EXPECT_EQ(r.status, 1) << c.bad_name;
    const std::string tail = sjis(error_line(read_error, c.bad_name));
    EXPECT_TRUE(r.out.size() >= tail.size() && r.out.compare(r.out.size() - tail.size(), tail.size(), tail) == 0)
        << c.args[0] << " " << c.bad_name;
    EXPECT_FALSE(box.exists("B.PZI"));
  }
}

TEST(Faults, FifoIsRefusedWithoutWaiting) {
  Sandbox box;
  ASSERT_EQ(::mkfifo((box.path() / "F.PZI").c_str(), 0644), 0);
  box.write("S.LFI", "#B\n#F.PZI\n");
  auto r = box.run({"I", "F"});
  expect_console(r, banner() + open_line("F.PZI") + error_line("ファイルオープンができません。", "F.PZI") + reason_line("ふつうのファイルではありません (FIFO かデバイスです)"), 1);
  r = box.run({"L", "S"});
  expect_console(r, banner() + "ＰＺＩヘッダー作成中." + error_line("ファイルオープンができません。", "F.PZI") + reason_line("ふつうのファイルではありません (FIFO かデバイスです)"), 1);
}

// Under a descriptor limit too tight to keep a full bank's samples open
// from the first pass to the second, each is opened again: the same bank,
// the same console.
TEST(Faults, AFullBankLinksUnderALowDescriptorLimit) {
  Sandbox box;
  write_numbered_samples(box, "FULL", 128, [](int k) -> std::size_t { return 40 + static_cast<std::size_t>(k); });
  const auto unlimited = box.run({"L", "FULL"});
  ASSERT_EQ(unlimited.status, 0) << unlimited.out;
  const std::string bank = box.read("FULL.PZI");
  // 131 descriptors hold 128 samples and the standard three, but not the
  // list, the bank and its temporary besides.
  for (const std::string limit : {"40", "131", "140"}) {
    const auto tight = box.run_shell("ulimit -n " + limit + " && \"$KORVEX\" L FULL", {}, {"FULL.PZI"});
    EXPECT_EQ(tight.status, 0) << limit;
    EXPECT_EQ(tight.out, unlimited.out) << limit;
    EXPECT_EQ(box.read("FULL.PZI"), bank) << limit;
  }
}

// With descriptor 2 closed when the run begins, no file of the run takes
// its place (the quieting of libsndfile's messages would swap /dev/null
// over it): a WAV of some size links the same as with it open.
TEST(Faults, ClosedStandardErrorTakesNoFileOfTheRun) {
  Sandbox box;
  const std::string pcm = tone_bytes(300000, 7);
  const std::string fmt = "fmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(8000) +
                          std::string("\x01\x00\x08\x00", 4);
  const std::string body = "WAVE" + fmt + "data" + le32(static_cast<std::uint32_t>(pcm.size())) + pcm;
  box.write("LONG.WAV", "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body);
  box.write("S.LFI", "#OUT\n#LONG.WAV\n");
  const std::string bank = pzi_bank({{0, {0, 300000, NL, NL, 8000}}}, pcm);
  for (const std::string closing : {"", "2>&-", "0<&- 2>&-"}) {
    const auto r = box.run_shell("\"$KORVEX\" L S " + closing + " >/dev/null; echo $?", {}, {"OUT.PZI"});
    EXPECT_EQ(r.out, "0\n") << closing;
    EXPECT_EQ(box.read("OUT.PZI"), bank) << closing;
  }
}

// Opened again for the second pass, a sample is taken only if it is still
// the file the first pass measured; another file put in its place is a read
// error naming the sample as its link line does.
TEST(Faults, ASampleReplacedBetweenThePassesIsRefused) {
  Sandbox box;
  std::string list = "#OUT\n";
  for (int k = 0; k < 4; ++k) {
    const std::string name = "BIG" + std::to_string(k) + ".PC8";
    box.write(name, tone_bytes(8 << 20, k));
    list += "#" + name + "\n";
  }
  box.mkdir("sub");
  const std::string older = tone_bytes(1000, 5);
  box.write("sub/LAST.PC8", older);
  box.write("ORIG.PC8", older);
  box.write("NEW.PC8", tone_bytes(1000, 6));
  box.write("WANT.PC8", flipped(older));
  box.write("S.LFI", list + "#sub/LAST.PC8\n");
  // Each round swaps the sample for another file as soon as the bank's
  // temporary exists, that is, between the passes (the shell watches for it
  // without starting a program, to be quick): the run either read the older
  // file before the swap or refuses the new one.
  const auto r = box.run_shell(
      "ulimit -n 40; for i in $(seq 20); do rm -f done; cp NEW.PC8 sub/NEW.TMP; "
      "( while :; do set -- .OUT.PZI.korvex-partial-*; [ -e \"$1\" ] && break; [ -e done ] && exit; done; "
      "mv sub/NEW.TMP sub/LAST.PC8 ) & w=$!; "
      "\"$KORVEX\" L S > out.txt; s=$?; touch done; wait $w; "
      "if [ $s = 0 ]; then tail -c 1000 OUT.PZI | cmp -s - WANT.PC8 && echo older || echo other; "
      "else cp out.txt refused.txt; echo refused; fi; cp ORIG.PC8 sub/LAST.PC8; rm -f sub/NEW.TMP; done",
      {}, {"OUT.PZI", "sub/LAST.PC8"});
  EXPECT_EQ(r.out.find("other"), std::string::npos) << r.out;
  ASSERT_NE(r.out.find("refused"), std::string::npos) << "no round swapped the sample in time";
  EXPECT_TRUE(box.read("refused.txt").ends_with(sjis(error_line("ファイルが読み込めません。", "LAST.PC8"))))
      << box.read("refused.txt");
}

}  // namespace
}  // namespace korvex::test
