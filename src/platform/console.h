// The console: every text the tool shows goes through here. Fixed texts are
// kept in UTF-8 and encoded on the way out (Shift-JIS by default, UTF-8 on
// request); file names and other outside bytes pass through untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <span>
#include <vector>
#include <string>
#include <string_view>

namespace korvex {

enum class Charset { ShiftJis, Utf8 };

struct ConsoleOptions {
  Charset charset = Charset::ShiftJis;
  bool color = true;
  // The console shows characters, not bytes (a Windows console window):
  // UTF-8 names fill their fields by the columns they show, whatever the
  // console's charset.
  bool shows_characters = false;
};

// Reads KORVEX_CHARSET, LC_ALL, LC_CTYPE, LANG and NO_COLOR from the
// environment, and whether standard output is a terminal. Locale names are
// looked at as plain strings, so the choice does not depend on which
// locales the machine has installed.
//
// The Shift-JIS console is the original's, escapes and all. The UTF-8
// console is today's terminal: colour only when standard output is a
// terminal, and "back to normal" as a reset (ESC[0m), not as white. NO_COLOR
// drops the colour on both.
ConsoleOptions console_options_from_environment();

// Whether standard output is a terminal (a console window on Windows).
bool stdout_is_terminal();

// Whether standard output shows text as characters whatever its bytes: a
// Windows console window, which the tool writes in Unicode.
bool stdout_shows_characters();

// The same decision over given values, for tests (nullopt = variable unset).
struct ConsoleEnvironment {
  std::optional<std::string> korvex_charset, lc_all, lc_ctype, lang, no_color;
  bool terminal = false;
};
ConsoleOptions console_options_from(const ConsoleEnvironment& env);

// Encodes UTF-8 text as code page 932. A character outside the tool's own
// texts has no entry and becomes '?'.
std::string encode_shift_jis(std::string_view utf8);

// Looks one code point up in the table of the tool's characters.
std::optional<std::uint16_t> shift_jis_code(char32_t code_point);

class Console {
 public:
  explicit Console(ConsoleOptions options) : options_(options) {}
  virtual ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // A fixed text of the tool (UTF-8, may hold colour escapes). It goes out
  // at once, with whatever bytes and fields came before it.
  void text(std::string_view utf8);
  // Outside bytes (a file name): shown as they are, with the next text.
  void bytes(std::string_view raw);
  // "%-12.12s": the bytes cut to 12 and padded with blanks to 12.
  void field12(std::string_view raw);
  const ConsoleOptions& options() const { return options_; }
  // Writes whatever the console holds back. Called before every output is
  // put in place and at the end of the run, so that what the console says
  // about a committed file is never lost.
  virtual void flush() {}

 protected:
  // Where outside bytes (names) lie in what emit() is given; the rest is
  // the tool's own text in the console's charset.
  struct ByteRange {
    std::size_t begin = 0, end = 0;
  };
  // One text with the bytes and fields in front of it.
  virtual void emit(std::string_view encoded, std::span<const ByteRange> names) = 0;
  Charset charset() const { return options_.charset; }

 private:
  const std::string& shift_jis_of(const std::string& utf8);

  ConsoleOptions options_;
  std::string pending_;  // bytes and fields waiting for their text
  std::unordered_map<std::string, std::string> encoded_;  // texts already encoded
  std::string scratch_;
  std::vector<ByteRange> pending_names_;
};

// Thrown when standard output refuses the bytes (a closed pipe, a full
// disk): the run ends with status 1 like any other failure. `reason` is the
// system's word for it ("No space left on device").
struct ConsoleWriteFailed {
  std::string reason;
  int code = 0;  // the errno of a POSIX failure, 0 where there is none
};

// The system's word for the last failure of a write.
std::string last_write_error();

// The process's standard output.
// The texts are held back while standard output is a regular file or a
// device other than a console (nobody watches them appear there) and
// written in one go at a flush; a terminal, a console window or a pipe gets
// each text at once.
class StdoutConsole final : public Console {
 public:
  explicit StdoutConsole(ConsoleOptions options, bool closed = false);
  void flush() override;

 protected:
  void emit(std::string_view encoded, std::span<const ByteRange> names) override;

 private:
  // Held texts go out once they reach this size, whatever comes next.
  static constexpr std::size_t kHeldBytes = 64 * 1024;
  bool closed_;  // standard output was closed when the run began
  bool hold_ = false;
  std::string held_;
};

// The process's standard error, for the few lines that must not mix with
// what a script reads from standard output (an error beside a JSON
// listing, a failing standard output). Written at once; a failure there is
// passed over, as there is nowhere left to say it.
class StderrConsole final : public Console {
 public:
  explicit StderrConsole(ConsoleOptions options) : Console(options) {}

 protected:
  void emit(std::string_view encoded, std::span<const ByteRange> names) override;
};

// Collects the output in memory (tests, fuzzing).
class StringConsole final : public Console {
 public:
  explicit StringConsole(ConsoleOptions options = {}) : Console(options) {}
  const std::string& output() const { return output_; }

 protected:
  void emit(std::string_view encoded, std::span<const ByteRange>) override { output_.append(encoded); }

 private:
  std::string output_;
};

}  // namespace korvex
