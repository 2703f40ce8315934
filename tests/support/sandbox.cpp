#include "support/sandbox.h"

#include <fcntl.h>
#include <iconv.h>
#include <pty.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace korvex::test {
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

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

Sandbox::Sandbox() {
  std::string templ = (fs::temp_directory_path() / "korvex-test-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = templ;
}

Sandbox::~Sandbox() {
  std::error_code ec;
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator(); ++it) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

void Sandbox::write(const std::string& name, std::string_view bytes) const {
  const fs::path p = root_ / name;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Sandbox::read(const std::string& name) const { return slurp(root_ / name); }

bool Sandbox::exists(const std::string& name) const { return fs::exists(fs::symlink_status(root_ / name)); }

void Sandbox::mkdir(const std::string& name) const { fs::create_directories(root_ / name); }

std::map<std::string, std::string> Sandbox::files() const {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      all[fs::relative(entry.path(), root_).string()] = slurp(entry.path());
    }
  }
  return all;
}

std::set<std::string> Sandbox::added_since(const std::map<std::string, std::string>& before) const {
  std::set<std::string> added;
  for (const auto& [name, content] : files()) {
    if (!before.count(name)) added.insert(name);
  }
  return added;
}

RunResult Sandbox::run(const std::vector<std::string>& args, const Env& env, const std::set<std::string>& replaced,
                       const std::string& subdir) const {
  std::vector<std::string> argv{KORVEX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return execute(argv, env, replaced, subdir, std::nullopt);
}

RunResult Sandbox::run_shell(const std::string& script, Env env, const std::set<std::string>& replaced) const {
  env["KORVEX"] = KORVEX_BINARY;
  env["PATH"] = "/usr/bin:/bin";
  return execute({"/bin/sh", "-c", script}, env, replaced, "", std::nullopt);
}

RunResult Sandbox::run_signalled(const std::vector<std::string>& args, std::chrono::microseconds delay,
                                 int signal_number) const {
  std::vector<std::string> argv{KORVEX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return execute(argv, {}, {}, "", std::make_pair(delay, signal_number));
}

RunResult Sandbox::run_in_terminal(const std::vector<std::string>& args, const Env& env) const {
  std::vector<std::string> argv_strings{KORVEX_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  char err_templ[] = "/tmp/korvex-err-XXXXXX";
  const int err_fd = ::mkstemp(err_templ);
  struct termios raw {};
  ::cfmakeraw(&raw);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, &raw, nullptr);
  if (pid == 0) {
    ::dup2(err_fd, 2);
    if (::chdir(root_.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  RunResult result;
  char buffer[4096];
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
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  RunResult result;
  int wstatus = 0;
  if (signal_after) {
    std::this_thread::sleep_for(signal_after->first);
    ::kill(pid, signal_after->second);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
  if (WIFSIGNALED(wstatus)) {
    result.signal = WTERMSIG(wstatus);
    if (!signal_after) ADD_FAILURE() << "korvex died by signal " << WTERMSIG(wstatus);
  }
  ::close(out_fd);
  ::close(err_fd);
  result.out = slurp(out_templ);
  result.err = slurp(err_templ);
  ::unlink(out_templ);
  ::unlink(err_templ);

  const auto after = files();
  for (const auto& [name, content] : before) {
    if (replaced.count(name)) continue;
    const auto it = after.find(name);
    if (it == after.end()) {
      ADD_FAILURE() << "input file " << name << " vanished";
    } else if (it->second != content) {
      ADD_FAILURE() << "input file " << name << " changed";
    }
  }
  return result;
}

std::string sjis(std::string_view utf8) { return convert(utf8, "CP932", "UTF-8"); }

std::string banner() {
  return "Korvex 'KORVEX.EXE' ver.1.0b\nCopyright (C) 1995 The Korvex Authors,97/02/18\n";
}

namespace {
std::string field12(const std::string& name) {
  std::string field = name.substr(0, 12);
  field.resize(12, ' ');
  return field;
}
}  // namespace

std::string open_line(const std::string& name) { return field12(name) + "をオープンします。\n"; }
std::string create_line(const std::string& name) { return field12(name) + "を作成します。\n"; }
std::string link_line(const std::string& name) { return field12(name) + "をリンクします。\n"; }
std::string error_line(const std::string& message, const std::string& detail) {
  return "\n\033[31mError:\033[37m" + message + ":" + detail + "\n";
}
std::string warning_line(const std::string& message) { return "\033[33mWarning:\033[37m" + message + "\n"; }

void expect_console(const RunResult& result, std::string_view utf8_expected, int status) {
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.err, "");
  const std::string expected = sjis(utf8_expected);
  if (result.out != expected) {
    ADD_FAILURE() << "console differs\n--- expected\n"
                  << utf8_expected << "\n--- got\n"
                  << convert(result.out, "UTF-8", "CP932");
  }
}

}  // namespace korvex::test
