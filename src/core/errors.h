// The one way a run fails: fatal_error throws a FatalError, the shell prints
// its line and ends with status 1 while open files close through their
// owners. Partly written output stays on disk as it got.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

class Console;

enum class ErrorCode {
  ERR_OPEN = 0,
  ERR_READ = 1,
  ERR_WRITE = 2,
  ERR_SAME_FILE = 3,
  ERR_LIST_SYNTAX = 4,
  ERR_BAD_PZI = 5,
  ERR_BAD_P86 = 6,
  ERR_P86_OVERFLOW = 7,
  ERR_AUDIO = 8,
  ERR_AUDIO_RATE = 9,
  ERR_NOT_A_BANK = 10,
  ERR_NOT_TEXT = 11,
  ERR_NO_BANK_NAME = 12,
  ERR_AUDIO_RESAMPLE = 13,
  ERR_NOT_A_LIST = 14,
};
using enum ErrorCode;

// What follows the colon of the error line: a file name (bytes shown as
// they are), a reason (a fixed text of the tool), or nothing.
struct Detail {
  std::string value;
  bool is_text = false;
  static Detail file(std::string_view name) { return {std::string(name), false}; }
  static Detail reason(std::string_view text) { return {std::string(text), true}; }
};

// A line of its own behind the error line: what the user can do about it,
// in the tool's texts and the names they speak of.
using Hint = std::vector<Detail>;

struct FatalError {
  ErrorCode code;
  Detail detail;
  Hint hint;
};

std::string_view error_message(ErrorCode code);

[[noreturn]] void fatal_error(ErrorCode code, Detail detail = {}, std::string_view hint = {});
[[noreturn]] void fatal_error(ErrorCode code, Detail detail, Hint hint);

// "\n\033[31mError:\033[37m%s:%s\n"
void print_error_line(Console& console, const FatalError& error);

// Where in a list a line stands, shown as an editor's error list shows it:
// "SONG.LFI:3: ". Line 0 is no place.
struct ListPlace {
  std::string list;
  std::size_t line = 0;
};
// The place's pieces for a hint or a warning line.
Hint place_pieces(const ListPlace& place);

// "\033[33mWarning:\033[37m%s\n"; the run goes on.
void warn(Console& console, std::string_view message);
// The same line with a detail behind the message and a colon, as in an
// error line: "Warning:message:detail".
void warn(Console& console, std::string_view message, const Detail& detail);
// The same for a list's line: its place goes in front of the message,
// "Warning:SONG.LFI:3: message:detail".
void warn(Console& console, const ListPlace& place, std::string_view message, const Detail& detail);

}  // namespace korvex
