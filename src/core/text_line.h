// Text lines of list files and the numbers in them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace korvex {

// Reads one line of at most `limit` characters into `line`. A line ends at
// LF, NUL, Ctrl-Z or the end of the file; a CR is dropped wherever it
// stands, so DOS and Unix lists read alike. Once `limit` characters are
// stored, the next byte is consumed and lost. Returns true only when the
// file was at its end and nothing was stored. A failed read ends with
// ERR_READ.
bool read_text_line(FileReader& file, std::string& line, std::size_t limit);

// The most characters of a list's line that are kept: room for a path of
// the longest a system takes and its numbers. A line of a DOS-era list (80
// characters or fewer) reads as with the old limit.
inline constexpr std::size_t kLongestListLine = 8192;

// A line of a list: as read_text_line reads it, with at most
// kLongestListLine characters kept and the rest of a longer line skipped,
// so that a line of any length costs no more memory than a short one.
bool read_list_line(FileReader& file, std::string& line);

// The first line of `bytes` as read_text_line would read it from a file
// that begins with them; `whole_file` says whether the file ends there.
// nullopt when the bytes run out before the line is decided.
struct LeadingText {
  std::string text;
  bool at_end = false;  // read_text_line's true: the end, nothing stored
};
std::optional<LeadingText> leading_text(std::span<const std::uint8_t> bytes, std::size_t limit, bool whole_file);

// Looks at the start of a text file (a list) as editors save it: a UTF-8
// byte order mark is skipped, a UTF-16 one (either byte order) makes the
// file UTF-16, and a file without a UTF-16 mark that holds a NUL byte in
// its first 4 KiB is no text: ERR_NOT_TEXT naming it. The file then stands
// at its first character. A failed read ends with ERR_READ.
TextEncoding start_text_file(File& file);

// The 32-bit value at the head of `text`: decimal (sign allowed, growing
// modulo 2^32), or hexadecimal when the very first character is '$' (a
// leading '-' gives 0, more than 32 bits give 0xFFFFFFFF). No number: 0.
std::uint32_t parse_number(std::string_view text);

// parse_number, and where its number ends in `text` and whether it had a
// digit at all.
struct NumberText {
  std::uint32_t value = 0;
  std::size_t end = 0;
  bool has_digits = false;
  bool overflow = false;  // the digits spell more than 32 bits
};
NumberText scan_number(std::string_view text);

// Whether a list's number field holds more than its number ("16k", "8270Hz"):
// text other than blanks behind digits. The number alone counts.
bool text_after_number(std::string_view field);

}  // namespace korvex
