// Characters in names: file names are outside bytes, in UTF-8 on a system
// of today or in Shift-JIS in lists written for DOS. Whatever cuts a name
// cuts it between characters, never inside one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvex {

// The length of the UTF-8 sequence that starts at `i`, or 0 when none
// does (a stray byte, a sequence cut short, an overlong form).
std::size_t utf8_length(std::string_view bytes, std::size_t i);
// The code point of the `length` bytes at `i` (utf8_length gave them).
char32_t utf8_code_point(std::string_view bytes, std::size_t i, std::size_t length);

bool is_valid_utf8(std::string_view bytes);

// A name's bytes as UTF-8 text, read as the console reads them: valid UTF-8
// as it is, anything else as Shift-JIS (code page 932); only bytes that are
// neither become U+FFFD.
std::string utf8_of_name(std::string_view bytes);

// Outside bytes (a name) as text for a UTF-8 document (a JSON listing, a
// page): each character of utf8_of_name goes through `escape`, which
// appends it to `out` escaped as the document needs.
template <typename Escape>
void append_as_utf8(std::string& out, std::string_view bytes, Escape escape) {
  const std::string text = utf8_of_name(bytes);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = std::max<std::size_t>(utf8_length(text, i), 1);
    escape(out, std::string_view(text).substr(i, n));
    i += n;
  }
}

// Appends the UTF-8 form of `code_point` to `out`.
void append_utf8(std::string& out, char32_t code_point);

// UTF-16 text to UTF-8, piece by piece: a byte or a high surrogate at the
// end of one piece waits for the next.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(bool big_endian) : big_endian_(big_endian) {}
  // Appends the characters of `bytes` to `out`; false at a surrogate
  // without its partner.
  bool decode(std::span<const std::uint8_t> bytes, std::string& out);
  // Whether the text may end here: no character is left half read.
  bool complete() const { return !has_byte_ && high_ == 0; }

 private:
  bool big_endian_;
  bool has_byte_ = false;
  std::uint8_t byte_ = 0;
  char32_t high_ = 0;  // a high surrogate waiting for its low one
};

// The length of the longest prefix of `bytes` of at most `max_bytes` that
// ends between two characters: UTF-8 characters when `bytes` are valid
// UTF-8, Shift-JIS characters otherwise (a lead byte 0x81-0x9F or 0xE0-0xFC
// takes the byte after it along when that is a second byte, 0x40-0x7E or
// 0x80-0xFC).
std::size_t character_prefix(std::string_view bytes, std::size_t max_bytes);

// Directory separators ('\\' and '/') in a name, read as DOS read it: in a
// name that is not valid UTF-8, the byte after a Shift-JIS lead byte is
// that character's second byte (ソ is 0x83 0x5C), never a separator; a
// '/' is never a second byte.
// The first separator at or after `from` (a character boundary), or npos.
std::size_t next_separator(std::string_view path, std::size_t from = 0);
// The last separator, or npos.
std::size_t last_separator(std::string_view path);
// `path` with each of its separators replaced by `separator`.
std::string with_separators(std::string_view path, char separator);

// The columns that UTF-8 text takes on a terminal: a wide or fullwidth East
// Asian character counts two, any other one.
std::size_t display_columns(std::string_view utf8);

// The length of the longest prefix of valid UTF-8 `utf8` that takes at most
// `columns` columns.
std::size_t column_prefix(std::string_view utf8, std::size_t columns);

}  // namespace korvex
