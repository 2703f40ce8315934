// End-to-end runs: the real binary in a fresh temporary directory with a
// clean environment, its stdout and stderr captured, and every file that was
// there before the run checked afterwards to be unchanged unless the test
// says the command may replace it.
#pragma once

#include <chrono>
#include <utility>
#include <filesystem>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::test {

struct RunResult {
  int status = -1;
  int signal = 0;  // the signal that ended the run, if one did
  std::string out;
  std::string err;
};

using Env = std::map<std::string, std::string>;

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& path() const { return root_; }
  // Runs `program` from now on instead of the korvex that was built (a copy
  // of it in another folder, say).
  void use_program(std::filesystem::path program) { program_ = std::move(program); }
  void write(const std::string& name, std::string_view bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  void mkdir(const std::string& name) const;
  // Every regular file below the sandbox, by relative path.
  std::map<std::string, std::string> files() const;

  // Runs korvex with `args` in the sandbox (or in `subdir` of it) and `env`
  // as its whole environment. Files listed in `replaced` may change; every
  // other file that existed before must come out byte for byte the same.
  RunResult run(const std::vector<std::string>& args, const Env& env = {},
                const std::set<std::string>& replaced = {}, const std::string& subdir = "") const;

  // Runs `script` with /bin/sh in the sandbox, $KORVEX naming the binary;
  // the same check of the files that were there before.
  RunResult run_shell(const std::string& script, Env env = {}, const std::set<std::string>& replaced = {}) const;

  // Runs korvex with `args` and sends it `signal_number` after `delay`
  // (it may have finished by then). Files are not checked.
  RunResult run_signalled(const std::vector<std::string>& args, std::chrono::microseconds delay,
                          int signal_number) const;

  // Runs korvex with `args` with its standard output on a pseudo-terminal
  // (raw, so the bytes come back as written); stderr is captured apart.
  RunResult run_in_terminal(const std::vector<std::string>& args, const Env& env = {}) const;

  // The files that a run added: all files now, less those in `before`.
  std::set<std::string> added_since(const std::map<std::string, std::string>& before) const;

 private:
  // Every file of `before` not in `replaced` is still there, unchanged.
  void expect_unchanged(const std::map<std::string, std::string>& before, const std::set<std::string>& replaced) const;

  RunResult execute(const std::vector<std::string>& argv, const Env& env, const std::set<std::string>& replaced,
                    const std::string& subdir,
                    std::optional<std::pair<std::chrono::microseconds, int>> signal_after) const;

  std::filesystem::path root_;
  std::filesystem::path program_ = KORVEX_BINARY;
};

// The environment of a user who reads English: an English locale on POSIX;
// on Windows KORVEX_LANG, over the language of the interface.
inline Env english_environment() {
#ifdef _WIN32
  return {{"KORVEX_LANG", "en"}};
#else
  return {{"LANG", "en_US.UTF-8"}};
#endif
}

// The CP932 bytes of UTF-8 text, by the system's converter: an oracle
// independent of the tool's own table.
std::string sjis(std::string_view utf8);
// The system's converter both ways (iconv, or the Windows code page 932).
std::string to_code_page_932(std::string_view utf8);
std::string from_code_page_932(std::string_view bytes);
// Sets a variable of the test's own environment (empty: removes it).
void set_env(const std::string& name, const std::string& value);
// A name as korvex reads it, as a path of this system: the bytes
// themselves on POSIX; on Windows UTF-8 when valid, Shift-JIS otherwise.
std::filesystem::path file_path(const std::string& name);
// And back: the bytes of a path's name (UTF-8 on Windows).
std::string name_of(const std::filesystem::path& path);
// The bytes of a file.
std::string slurp(const std::filesystem::path& p);

// "Korvex ..." banner lines as UTF-8.
std::string banner();

// Console lines of the tool, in UTF-8: "%-12.12s" and the text behind it.
std::string open_line(const std::string& name);
std::string create_line(const std::string& name);
std::string link_line(const std::string& name);
std::string error_line(const std::string& message, const std::string& detail);
std::string warning_line(const std::string& message);
// Where a list warning's line stands, in front of its text: "S.LFI:2: ".
std::string list_place(const std::string& list, std::size_t line);
// "Warning:S.LFI:2: message".
std::string list_warning(const std::string& list, std::size_t line, const std::string& message);
// The line under an error that gives the system's reason ("理由: フォルダーです");
// Windows' reasons are its own words, and no such line is given there.
#ifdef _WIN32
inline std::string reason_line(const std::string&) { return ""; }
#else
inline std::string reason_line(const std::string& reason) { return "理由: " + reason + "\n"; }
#endif
// The separator the system writes paths with, as the names tried show it.
#ifdef _WIN32
inline const std::string kSep = "\\";
#else
inline const std::string kSep = "/";
#endif
// The line under the error line of an input that was not found: the names
// tried, and a word when the search path's variable is not set.
std::string looked_for(const std::vector<std::string>& names, const std::string& unset_variable = "");
inline const std::string kDone = "終了しました。\n";

// Copies the bundled example files (examples/) into the sandbox.
void copy_examples(const Sandbox& box);

// Writes raw samples S0.PC8, S1.PC8 ... (sample k holds tone_bytes(size_of(k),
// k)) and the list BANK.LFI that links them in order.
void write_numbered_samples(const Sandbox& box, const std::string& bank, int count, std::size_t (*size_of)(int));

// Checks stdout against the UTF-8 text in Shift-JIS, stderr empty, and the
// status; a mismatch is shown readably.
void expect_console(const RunResult& result, std::string_view utf8_expected, int status);

}  // namespace korvex::test
