// Running the binary on POSIX systems: fork and exec, a pseudo-terminal,
// signals, and iconv as the Shift-JIS oracle.
#include <fcntl.h>
#include <iconv.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "support/sandbox.h"

namespace korvex::test {
namespace fs = std::filesystem;

namespace {

// Each way of starting the binary here builds an argument list whose first entry is the program or
// shell path, starts a child in the sandbox directory and returns its output, error text and exit
// status. The plain, shell and signalled runs all pass through execute, which captures into
// temporary files and polls with a deadline. A terminal run has its own path, because its output
// must be drained from a pseudo-terminal while the child lives. Runs without a signal also compare
// the sandbox's files before and after. The Shift-JIS helpers share one conversion loop that never
// gives up on a bad byte.
std::string convert(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932");
  std::string in(text);
  std::string out(in.size() * 4 + 16, '\0');
  char* src = in.data();
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  while (src_left > 0) {
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
      // Not convertible: keep the byte, as a readable fallback.
      *dst++ = *src++;
      --src_left;
      --dst_left;
    }
  }
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace

std::filesystem::path file_path(const std::string& name) { return name; }
std::string name_of(const std::filesystem::path& path) { return path.string(); }

void set_env(const std::string& name, const std::string& value) {
  // An empty value removes the variable, so a variable that is set but empty cannot be made
  // through this function.
  if (value.empty()) {
    ::unsetenv(name.c_str());
  } else {
    ::setenv(name.c_str(), value.c_str(), 1);
  }
}

std::string to_code_page_932(std::string_view utf8) { return convert(utf8, "CP932", "UTF-8"); }
std::string from_code_page_932(std::string_view bytes) { return convert(bytes, "UTF-8", "CP932"); }

RunResult Sandbox::run(const std::vector<std::string>& args, const Env& env, const std::set<std::string>& replaced,
                       const std::string& subdir) const {
  std::vector<std::string> argv{program_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return execute(argv, env, replaced, subdir, std::nullopt);
}

RunResult Sandbox::run_shell(const std::string& script, Env env, const std::set<std::string>& replaced) const {
  // The environment is a by-value copy, so these two entries override the caller's without
  // changing it. The script reaches the binary as $KORVEX, and PATH must be given because the
  // child inherits none.
  env["KORVEX"] = program_.string();
  env["PATH"] = "/usr/bin:/bin";
  return execute({"/bin/sh", "-c", script}, env, replaced, "", std::nullopt);
}

RunResult Sandbox::run_signalled(const std::vector<std::string>& args, std::chrono::microseconds delay,
                                 int signal_number) const {
  std::vector<std::string> argv{program_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // The delay travels with the signal number. Its presence also makes execute skip the file
  // comparison, since an interrupted run may stop at any point.
  return execute(argv, {}, {}, "", std::make_pair(delay, signal_number));
}

RunResult Sandbox::run_in_terminal(const std::vector<std::string>& args, const Env& env) const {
  std::vector<std::string> argv_strings{program_.string()};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argv_strings, which must not grow or change before execve.
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  char err_templ[] = "/tmp/korvex-err-XXXXXX";
  const int err_fd = ::mkstemp(err_templ);
  // Raw mode turns off output processing, so a newline arrives as "\n" and not as "\r\n".
  struct termios raw {};
  ::cfmakeraw(&raw);
  int master = -1;
  // forkpty puts the child's three standard streams on the terminal. The child then moves stream 2
  // to a file, which keeps error text apart from output.
  const pid_t pid = ::forkpty(&master, nullptr, &raw, nullptr);
  if (pid == 0) {
    ::dup2(err_fd, 2);
    if (::chdir(root_.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  RunResult result;
  char buffer[4096];
  // Drain the terminal before waiting: a child with more output than the terminal buffers would
  // block in write and never exit.
  while (true) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ::close(master);
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  ::close(err_fd);
  result.err = slurp(err_templ);
  ::unlink(err_templ);
  return result;
}

RunResult Sandbox::execute(const std::vector<std::string>& argv_strings, const Env& env,
                           const std::set<std::string>& replaced, const std::string& subdir,
                           std::optional<std::pair<std::chrono::microseconds, int>> signal_after) const {
  const auto before = signal_after ? std::map<std::string, std::string>{} : files();
  char out_templ[] = "/tmp/korvex-out-XXXXXX";
  char err_templ[] = "/tmp/korvex-err-XXXXXX";
  const int out_fd = ::mkstemp(out_templ);
  const int err_fd = ::mkstemp(err_templ);

  std::vector<std::string> env_strings;
  // The child gets exactly this list. A sanitizer variable given by the test wins over the
  // inherited one.
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  // Sanitizer settings reach the child, nothing else of the test's own.
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(keep); v != nullptr && !env.count(keep)) {
      env_strings.push_back(std::string(keep) + "=" + v);
    }
  }
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // execve wants mutable char pointers, hence the copy. All strings are built before fork, so the
  // child makes only simple system calls.
  std::vector<std::string> argv_copy = argv_strings;
  std::vector<char*> argv;
  for (auto& s : argv_copy) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string cwd = (root_ / subdir).string();

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    // Exit status 126 means the directory could not be entered, 127 that the program could not be
    // started. _exit avoids flushing the test process's copied buffers a second time.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  RunResult result;
  int wstatus = 0;
  if (signal_after) {
    // The child has not been waited for yet, so its pid cannot have been reused, even if it ended
    // during the delay.
    std::this_thread::sleep_for(signal_after->first);
    ::kill(pid, signal_after->second);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polling without reading is enough because output goes to files, which do not fill up as a pipe
  // would. The 60 s start after any signal has been sent.
  while (true) {
    const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      ADD_FAILURE() << "korvex did not finish within 60 s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  // A child killed at the deadline lands here too, with SIGKILL as its signal, so an unsignalled
  // run then reports two failures.
  if (WIFSIGNALED(wstatus)) {
    result.signal = WTERMSIG(wstatus);
    if (!signal_after) ADD_FAILURE() << "korvex died by signal " << WTERMSIG(wstatus);
  }
  ::close(out_fd);
  ::close(err_fd);
  // Reading by path starts at the beginning, whereas the descriptor shares its offset with the
  // child's writes.
  result.out = slurp(out_templ);
  result.err = slurp(err_templ);
  ::unlink(out_templ);
  ::unlink(err_templ);

  if (!signal_after) expect_unchanged(before, replaced);
  return result;
}

}  // namespace korvex::test
