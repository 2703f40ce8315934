// Standard output on POSIX systems: the bytes go out as they are.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include <cerrno>
#include <cstring>

#include "platform/console.h"

namespace korvex {

// Asked once a process: standard output stays what it was at start.
bool stdout_is_terminal() {
  static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  return terminal;
}

// A terminal shows the bytes it is given in its own charset.
bool stdout_shows_characters() { return false; }

namespace {

void write_all(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int code = n < 0 ? errno : 0;
      throw ConsoleWriteFailed{last_write_error(), code};
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

StdoutConsole::StdoutConsole(ConsoleOptions options, bool closed) : Console(options), closed_(closed) {
  struct stat st {};
  hold_ = !closed && !stdout_is_terminal() && ::fstat(STDOUT_FILENO, &st) == 0 &&
          (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode));
}

// On a terminal or a pipe every text goes out at once, so that progress
// (the dots of a link) shows as it happens.
void StdoutConsole::emit(std::string_view encoded, std::span<const ByteRange>) {
  if (closed_) throw ConsoleWriteFailed{std::strerror(EBADF), EBADF};
  if (!hold_) return write_all(encoded);
  held_.append(encoded);
  if (held_.size() >= kHeldBytes) flush();
}

std::string last_write_error() { return errno == 0 ? std::string("Input/output error") : std::strerror(errno); }

void StderrConsole::emit(std::string_view encoded, std::span<const ByteRange>) {
  std::size_t done = 0;
  while (done < encoded.size()) {
    const ssize_t n = ::write(STDERR_FILENO, encoded.data() + done, encoded.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void StdoutConsole::flush() {
  if (held_.empty()) return;
  const std::string out = std::exchange(held_, {});
  write_all(out);
}

}  // namespace korvex
