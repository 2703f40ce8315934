// korvex.exe as a Windows user meets it: no DLL from the search order runs,
// Ctrl-Break removes the temporary, Japanese folders in the search paths,
// names typed on the command line cut as DOS cut them, deep folders, and a
// target that another program holds.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <thread>

#include <set>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t NL = 0xFFFFFFFF;
const std::string kBuilding = "ＰＺＩヘッダー作成中";


// A mono 8-bit WAV file of `pcm` at 8000 Hz.
std::string wav8(const std::string& pcm) {
  const std::string fmt = "fmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(8000) +
                          std::string("\x01\x00\x08\x00", 4);
  const std::string body = "WAVE" + fmt + "data" + le32(static_cast<std::uint32_t>(pcm.size())) + pcm;
  return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST(Windows, PlantedLibraryDoesNotRun) {
  Sandbox box;
  const std::string pcm = tone_bytes(100, 3);
  box.write("KICK.WAV", wav8(pcm));
  box.write("S.LFI", "#OUT\n#KICK.WAV\n");
  box.mkdir("onpath");
  fs::copy_file(KORVEX_PLANTED_DLL, box.path() / "libsndfile-1.dll");
  fs::copy_file(KORVEX_PLANTED_DLL, box.path() / "onpath" / "libsndfile-1.dll");
  const std::string path = (box.path() / "onpath").string();
  const auto r = box.run({"L", "S"}, {{"PATH", path}});
  expect_console(r, banner() + kBuilding + ".\n" + create_line("OUT.PZI") + link_line("KICK.WAV") + kDone, 0);
  EXPECT_EQ(box.read("OUT.PZI"), pzi_bank({{0, {0, 100, NL, NL, 8000}}}, pcm));
  EXPECT_FALSE(box.exists("PLANTED.TXT"));
  EXPECT_FALSE(box.exists("onpath/PLANTED.TXT"));
}

// Nothing but Windows' own libraries is loaded, before main included: a
// copy of korvex.exe beside DLLs named like every library Wine's loader
// touches for it (KORVEX_LOADED_DLLS, which scripts/test-windows.sh takes
// from WINEDEBUG=+loaddll) and like those that the CryptoAPI and the audio
// code would load through the search order, with Wine told to prefer such
// native DLLs over its own, runs none of them. Windows takes its known DLLs
// from System32 whatever the folder holds: only those are left to Wine's
// own choice, which is the same.
TEST(Windows, NoLibraryFromTheProgramsFolderRuns) {
  Sandbox box;
  const std::string pcm = tone_bytes(100, 3);
  box.write("KICK.WAV", wav8(pcm));
  box.write("S.LFI", "#OUT\n#KICK.WAV,4000\n");
  box.mkdir("bin");
  fs::copy_file(KORVEX_BINARY, box.path() / "bin" / "korvex.exe");
  std::set<std::string> planted = {"bcrypt", "bcryptprimitives", "cryptbase", "cryptsp", "rsaenh", "libsndfile-1",
                                   "libsoxr", "version", "dbghelp", "userenv", "shell32", "user32", "gdi32",
                                   "advapi32", "shlwapi", "ucrtbase", "sechost"};
  if (const char* loaded = std::getenv("KORVEX_LOADED_DLLS")) {
    std::string list = loaded;
    for (std::size_t at = 0; at <= list.size();) {
      const auto comma = std::min(list.find(',', at), list.size());
      if (comma > at) planted.insert(list.substr(at, comma - at));
      at = comma + 1;
    }
  }
  const std::set<std::string> known = {"ntdll", "kernel32", "kernelbase", "msvcrt"};
  std::string overrides;
  for (const std::string& name : planted) {
    fs::copy_file(KORVEX_PLANTED_DLL, box.path() / "bin" / (name + ".dll"));
    fs::copy_file(KORVEX_PLANTED_DLL, box.path() / (name + ".dll"));
    if (known.count(name) == 0) overrides += (overrides.empty() ? "" : ",") + name;
  }
  box.use_program(box.path() / "bin" / "korvex.exe");
  const auto r = box.run({"L", "S"}, {{"WINEDLLOVERRIDES", overrides + "=n,b"}}, {});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(box.exists("PLANTED.TXT"));
  EXPECT_FALSE(box.exists("bin/PLANTED.TXT"));
}

// The Windows build's libsndfile has no MPEG decoder: an MP3 says so, with
// what to do instead.
TEST(Windows, Mp3SaysThisBuildReadsNone) {
  Sandbox box;
  // An ID3v2 tag, then frames: an MP3 by its signature.
  std::string mp3 = std::string("ID3\x04\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0');
  for (int k = 0; k < 20; ++k) mp3 += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, static_cast<char>(k));
  box.write("HAT.MP3", mp3);
  box.write("S.LFI", "#OUT\n#HAT.MP3\n");
  const auto r = box.run({"L", "S"}, english_environment());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Cannot read the audio file.:HAT.MP3\n"
                       "the libsndfile of this korvex has no MP3 decoder: make the file a WAV or FLAC first\n"),
            std::string::npos)
      << r.out;
}

// Without KORVEX_LANG the language of Windows' interface decides: Japanese
// texts under a Japanese interface, English under any other.
TEST(Windows, InterfaceLanguageDecides) {
  Sandbox box;
  const bool japanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
  const auto r = box.run({"I", "NONE"}, {{"KORVEX_LANG", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(japanese ? to_code_page_932("ファイルオープンができません。") : "Cannot open the file."),
            std::string::npos)
      << japanese;
  EXPECT_NE(box.run({"I", "NONE"}, {{"KORVEX_LANG", "en"}}).out.find("Cannot open the file."), std::string::npos);
}

TEST(Windows, JapaneseFoldersInTheSearchPath) {
  // The machine's own code page plays no part; the script runs this test
  // under two and says which.
  if (const char* expected = std::getenv("KORVEX_EXPECT_ANSI_CODE_PAGE")) {
    EXPECT_EQ(GetACP(), static_cast<UINT>(std::stoul(expected)));
  }
  Sandbox box;
  const std::string kick = tone_bytes(100, 1);
  // Made through the wide calls, so that the test stands under any code page.
  const std::wstring folder = (box.path() / L"音色").wstring();
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  for (const std::wstring name : {L"キック.PC8", L"KICK.PC8"}) {
    std::ofstream(fs::path(folder + L"\\" + name), std::ios::binary) << kick;
  }
  const std::string bank = pzi_bank({{0, {0, 100, NL, NL, 16540}}, {1, {100, 100, NL, NL, 16540}}},
                                    flipped(kick) + flipped(kick));
  // A UTF-8 list and a Shift-JIS list; the folder quoted and plain.
  box.write("U.LFI", "#U\n#キック.PC8\n#KICK.PC8\n");
  box.write("J.LFI", "#J\n#" + to_code_page_932("キック.PC8") + "\n#KICK.PC8\n");
  for (const std::string fpd : {"音色", "\"音色\"", "nowhere;音色"}) {
    EXPECT_EQ(box.run({"L", "U"}, {{"FPD", fpd}}, {"U.PZI"}).status, 0) << fpd;
    EXPECT_EQ(box.read("U.PZI"), bank) << fpd;
    EXPECT_EQ(box.run({"L", "J"}, {{"FPD", fpd}}, {"J.PZI"}).status, 0) << fpd;
    EXPECT_EQ(box.read("J.PZI"), bank) << fpd;
  }
}

TEST(Windows, NamesTypedOnTheCommandLineAreCutAsInAShiftJisList) {
  Sandbox box;
  box.write("ドラム.PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}}, "abc"));
  const auto r = box.run({"IZ", "ドラム"});
  EXPECT_EQ(r.status, 0);
  // Shift-JIS gives the eight bytes of ドラム a name of three characters.
  const std::string lzi = box.read("ドラム.LZI");
  EXPECT_EQ(lzi.substr(0, lzi.find('\r')), to_code_page_932("ドラム.PZI"));
  EXPECT_NE(r.out.find(to_code_page_932("ドラム.LZI  を作成します。")), std::string::npos);
}

// Removes a folder and all below it, however deep, by the long form of its
// path (std::filesystem gives up on paths that long under MinGW).
void remove_tree(const std::wstring& long_path) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((long_path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = long_path + L"\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        remove_tree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(long_path.c_str());
}

// A bank and its sample 300 characters deep, named from the sandbox: the
// tool reaches them through the long form of their paths. (The current
// folder itself cannot be that deep: Windows keeps it shorter.)
TEST(Windows, DeepFolders) {
  Sandbox box;
  // Named after the sandbox, whose name no other run shares (a process
  // number comes back in later runs).
  const fs::path outside = fs::temp_directory_path() / (box.path().filename().wstring() + L"-deep");
  std::wstring deep = L"\\\\?\\" + fs::absolute(outside).wstring();
  const std::wstring top = deep;
  ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  for (int k = 0; k < 12; ++k) {
    deep += L"\\" + std::wstring(24, static_cast<wchar_t>(L'a' + k));
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
  }
  ASSERT_GT(deep.size(), 300u);
  const std::string kick = tone_bytes(100, 1);
  const std::string dir = name_of(fs::path(deep.substr(4)));
  {
    std::ofstream out(fs::path(deep + L"\\KICK.PC8"), std::ios::binary);
    out << kick;
  }
  box.write("S.LFI", "#" + dir + "\\BANK\n#" + dir + "\\KICK.PC8\n");
  EXPECT_EQ(box.run({"L", "S"}).status, 0);
  std::ifstream in(fs::path(deep + L"\\BANK.PZI"), std::ios::binary);
  const std::string bank((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  EXPECT_EQ(bank, pzi_bank({{0, {0, 100, NL, NL, 16540}}}, flipped(kick)));
  EXPECT_EQ(box.run({"I", dir + "\\BANK"}).status, 0);
  EXPECT_EQ(box.run({"U", dir + "\\BANK"}, {}, {}).status, 0);
  EXPECT_EQ(box.read("TEMP_000.PC8"), kick);
  remove_tree(top);
  EXPECT_FALSE(fs::exists(outside));
}

// Opens `path` the way a player does: reading, letting others read only.
HANDLE hold(const fs::path& path) {
  return CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(Windows, TargetHeldByAnotherProgram) {
  Sandbox box;
  box.write("B.PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}, {1, {3, 2, NL, NL, 8000}}}, "abcde"));
  box.write("TEMP_000.PC8", "older");
  const HANDLE held = hold(box.path() / "TEMP_000.PC8");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto r = box.run({"U", "B"});
  CloseHandle(held);
  expect_console(r, banner() + open_line("B.PZI") + create_line("TEMP_000.PC8") +
                        error_line("ファイルが書き込めません。", "TEMP_000.PC8"),
                 1);
  EXPECT_EQ(box.read("TEMP_000.PC8"), "older");
  EXPECT_FALSE(box.exists("TEMP_001.PC8"));
  // Held for a moment only: the replace is tried again and goes through.
  const HANDLE brief = hold(box.path() / "TEMP_000.PC8");
  std::thread release([brief] {
    Sleep(300);
    CloseHandle(brief);
  });
  const auto later = box.run({"U", "B"}, {}, {"TEMP_000.PC8", "TEMP_001.PC8"});
  release.join();
  EXPECT_EQ(later.status, 0);
  EXPECT_EQ(box.read("TEMP_000.PC8"), flipped("abc"));
}

TEST(Windows, TemporariesAreHiddenAndTheReplacedFileKeepsItsAttributes) {
  Sandbox box;
  box.write("B.PZI", pzi_bank({{0, {0, 3, NL, NL, 8000}}}, "abc"));
  box.write("TEMP_000.PC8", "older");
  const std::wstring target = (box.path() / "TEMP_000.PC8").wstring();
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(box.run({"U", "B"}, {}, {"TEMP_000.PC8"}).status, 0);
  EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(box.read("TEMP_000.PC8"), flipped("abc"));
  fs::remove(box.path() / "TEMP_000.PC8");
  box.write("TEMP_000.PC8", "plain");
  EXPECT_EQ(box.run({"U", "B"}, {}, {"TEMP_000.PC8"}).status, 0);
  EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

BOOL WINAPI swallow_ctrl_c(DWORD event) { return event == CTRL_C_EVENT ? TRUE : FALSE; }

// Ctrl-C sent to a link of a large bank: the older bank stays and no
// temporary is left.
TEST(Windows, CtrlCRemovesTheTemporary) {
  Sandbox box;
  std::string list = "#BIG\n";
  for (const std::string name : {"S0.PC8", "S1.PC8", "S2.PC8", "S3.PC8"}) {
    box.write(name, tone_bytes(8 << 20, name[1]));
    list += "#" + name + "\n";
  }
  box.write("BIG.LFI", list);
  const std::string older = pzi_bank({{0, {0, 5, NL, NL, 8000}}}, "older");
  box.write("BIG.PZI", older);
  if (GetConsoleWindow() == nullptr && !AllocConsole()) GTEST_SKIP() << "no console to send the event through";
  // The test swallows the event itself; a handler, unlike the ignore flag,
  // is not inherited by korvex.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(swallow_ctrl_c, TRUE);
  int interrupted = 0;
  // The event must land after korvex has started under Wine and before a
  // link this fast is done: the delays are tried again, in rounds, until a
  // run has been stopped. Every run, stopped or not, leaves a whole bank.
  for (int round = 0; round < 6 && interrupted == 0; ++round) {
    for (const DWORD ms : {20, 40, 60, 90, 150}) {
      std::wstring command = L"\"" + fs::path(KORVEX_BINARY).wstring() + L"\" L BIG";
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process{};
      const std::wstring cwd = box.path().wstring();
      ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &startup,
                                 &process));
      Sleep(ms);
      // Ctrl-C to every process of the console; this test ignores it itself.
      if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        WaitForSingleObject(process.hProcess, 60000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        GTEST_SKIP() << "the console does not pass control events here: error " << GetLastError();
      }
      WaitForSingleObject(process.hProcess, 60000);
      DWORD status = 0;
      GetExitCodeProcess(process.hProcess, &status);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
      // The older bank, or the whole new one: never a part. A run stopped
      // by its handler ends as console programs end on Ctrl-C; one stopped
      // before the handler was set (Wine's own handling, status 0) has
      // written nothing either.
      const std::string bank = box.read("BIG.PZI");
      if (bank == older) {
        if (status == static_cast<DWORD>(STATUS_CONTROL_C_EXIT)) {
          ++interrupted;
        } else {
          EXPECT_EQ(status, 0u) << std::hex << status;
        }
      } else {
        EXPECT_EQ(bank.size(), 2336u + (32u << 20)) << ms;
      }
      for (const auto& [name, content] : box.files()) {
        EXPECT_EQ(name.find(".korvex-partial-"), std::string::npos) << "left " << name;
      }
      box.write("BIG.PZI", older);
    }
  }
  EXPECT_GT(interrupted, 0) << "no run was stopped before it ended";
}

}  // namespace
}  // namespace korvex::test
