// Running the binary on Windows (or under Wine): CreateProcessW with its
// output captured in files, and the system's code page 932 as the
// Shift-JIS oracle. Pseudo-terminals, signals and a POSIX shell do not
// exist there; the tests that need them are left out of the Windows run.
#include <windows.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform/characters.h"
#include "support/sandbox.h"

namespace korvex::test {
namespace fs = std::filesystem;

namespace {

std::wstring wide(std::string_view bytes, UINT code_page) {
  const int n = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view text, UINT code_page) {
  const int n = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// An argument as the C runtime reads it back: quoted, backslashes before a
// quote doubled.
std::wstring quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

HANDLE inheritable_file(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::filesystem::path file_path(const std::string& name) {
  return fs::path(wide(name, is_valid_utf8(name) ? CP_UTF8 : 932));
}
std::string name_of(const std::filesystem::path& path) { return narrow(path.wstring(), CP_UTF8); }

void set_env(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

std::string to_code_page_932(std::string_view utf8) { return narrow(wide(utf8, CP_UTF8), 932); }
std::string from_code_page_932(std::string_view bytes) { return narrow(wide(bytes, 932), CP_UTF8); }

RunResult Sandbox::run(const std::vector<std::string>& args, const Env& env, const std::set<std::string>& replaced,
                       const std::string& subdir) const {
  const auto before = files();
  std::wstring command = quoted(program_.wstring());
  // Bytes of an argument as korvex reads names: UTF-8 when valid, else Shift-JIS.
  for (const auto& arg : args) command += L" " + quoted(wide(arg, is_valid_utf8(arg) ? CP_UTF8 : 932));
  // The child's whole environment: the test's variables and what Windows
  // itself needs to start a process.
  std::wstring block;
  Env all = env;
  // The tests expect the original's Japanese texts whatever the language
  // of Windows (Wine's follows the host's locale); a test that sets
  // KORVEX_LANG itself decides, and an empty value sets none.
  if (!all.count("KORVEX_LANG")) all["KORVEX_LANG"] = "ja";
  if (all["KORVEX_LANG"].empty()) all.erase("KORVEX_LANG");
  for (const char* keep : {"SystemRoot", "windir", "TEMP", "TMP"}) {
    if (const char* v = std::getenv(keep); v != nullptr && !all.count(keep)) all[keep] = v;
  }
  for (const auto& [k, v] : all) block += wide(k + "=" + v, CP_UTF8) + L'\0';
  block += L'\0';

  const fs::path out_path = root_.parent_path() / (root_.filename().string() + ".out");
  const fs::path err_path = root_.parent_path() / (root_.filename().string() + ".err");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = inheritable_file(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = inheritable_file(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  const std::wstring cwd = (root_ / subdir).wstring();
  RunResult result;
  // Under load Wine may refuse a new process for a moment: a few tries,
  // further apart each time, before the start counts as failed.
  bool started = false;
  DWORD start_error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(static_cast<DWORD>(100 << attempt));
    started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                             cwd.c_str(), &startup, &process) != 0;
    if (!started) start_error = GetLastError();
  }
  if (!started) {
    ADD_FAILURE() << "korvex could not be started: error " << start_error;
  } else {
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 1);
      ADD_FAILURE() << "korvex did not finish within 60 s";
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.status = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  fs::remove(out_path);
  fs::remove(err_path);
  expect_unchanged(before, replaced);
  return result;
}

RunResult Sandbox::run_shell(const std::string&, Env, const std::set<std::string>&) const {
  ADD_FAILURE() << "no POSIX shell on Windows";
  return {};
}

RunResult Sandbox::run_signalled(const std::vector<std::string>&, std::chrono::microseconds, int) const {
  ADD_FAILURE() << "no signals on Windows";
  return {};
}

RunResult Sandbox::run_in_terminal(const std::vector<std::string>&, const Env&) const {
  ADD_FAILURE() << "no pseudo-terminal on Windows";
  return {};
}

}  // namespace korvex::test
