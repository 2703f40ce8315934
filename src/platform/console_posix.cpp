// Standard output on POSIX systems: the bytes go out as they are.
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace korvex {

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

// A terminal shows the bytes it is given in its own charset.
bool stdout_shows_characters() { return false; }

// Every text goes out at once, so that progress (the dots of a link) shows
// as it happens.
void StdoutConsole::emit(std::string_view encoded, std::span<const ByteRange>) {
  if (closed_) throw ConsoleWriteFailed{};
  std::size_t done = 0;
  while (done < encoded.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, encoded.data() + done, encoded.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ConsoleWriteFailed{};
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace korvex
