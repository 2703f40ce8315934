// Characters in names: file names are outside bytes, in UTF-8 on a system
// of today or in Shift-JIS in lists written for DOS. Whatever cuts a name
// cuts it between characters, never inside one.
#pragma once

#include <cstddef>
#include <string_view>

namespace korvex {

// The length of the UTF-8 sequence that starts at `i`, or 0 when none
// does (a stray byte, a sequence cut short, an overlong form).
std::size_t utf8_length(std::string_view bytes, std::size_t i);
// The code point of the `length` bytes at `i` (utf8_length gave them).
char32_t utf8_code_point(std::string_view bytes, std::size_t i, std::size_t length);

bool is_valid_utf8(std::string_view bytes);

// The length of the longest prefix of `bytes` of at most `max_bytes` that
// ends between two characters: UTF-8 characters when `bytes` are valid
// UTF-8, Shift-JIS characters otherwise (a lead byte 0x81-0x9F or 0xE0-0xFC
// takes the byte after it along).
std::size_t character_prefix(std::string_view bytes, std::size_t max_bytes);

// The columns that UTF-8 text takes on a terminal: a wide or fullwidth East
// Asian character counts two, any other one.
std::size_t display_columns(std::string_view utf8);

// The length of the longest prefix of valid UTF-8 `utf8` that takes at most
// `columns` columns.
std::size_t column_prefix(std::string_view utf8, std::size_t columns);

}  // namespace korvex
