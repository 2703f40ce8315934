/*
 * Steps through names and texts one character at a time, so that cuts, separators and column
 * counts fall between characters. utf8_length is the gate for UTF-8: it checks a sequence fully,
 * and utf8_code_point then decodes it without checking again. Functions that take names in either
 * encoding first test the whole string, and read it as Shift-JIS pairs if any part is not valid
 * UTF-8. The UTF-16 decoder stands apart, keeping its state between calls and writing through
 * append_utf8.
 */
#include "platform/characters.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvex {

// `i` must lie inside `s`. The lead byte sets the length and the smallest code point that needs
// it; 0xC0, 0xC1 and anything above 0xF4 can begin no valid sequence.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  char32_t min = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  // Keeps the lead byte's payload bits: for n = 3 the mask is 0x0F.
  char32_t cp = lead & (0xFF >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past Unicode's end. E0 80 AF decodes to 0x2F,
  // below the 0x800 that three bytes require, so a '/' cannot hide in a longer form.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// The value is not checked, so the caller must pass a valid code point. U+FFFD takes the
// three-byte branch and gives EF BF BD.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Bytes pair up across calls through has_byte_ and byte_. On false, `out` keeps the characters
// decoded before the bad unit; after the last piece, complete() tells whether anything is still
// waiting.
bool Utf16Decoder::decode(std::span<const std::uint8_t> bytes, std::string& out) {
  for (const std::uint8_t b : bytes) {
    if (!has_byte_) {
      byte_ = b;
      has_byte_ = true;
      continue;
    }
    has_byte_ = false;
    const char32_t unit = big_endian_ ? (char32_t{byte_} << 8 | b) : (char32_t{b} << 8 | byte_);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (high_ != 0) return false;
      high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (high_ == 0) return false;
      // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      append_utf8(out, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
      high_ = 0;
    } else {
      // A waiting high surrogate must be followed directly by its low one, not by an ordinary
      // unit.
      if (high_ != 0) return false;
      append_utf8(out, unit);
    }
  }
  return true;
}

char32_t utf8_code_point(std::string_view s, std::size_t i, std::size_t n) {
  const auto lead = static_cast<unsigned char>(s[i]);
  // The mask below fits only longer sequences; for n = 1 it would cut 'A' (0x41) down to 1.
  if (n == 1) return lead;
  char32_t cp = lead & (0xFF >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

namespace {

// The gap from 0xA0 to 0xDF is left out because half-width katakana there are single bytes.
bool is_sjis_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A Shift-JIS second byte: 0x40-0x7E or 0x80-0xFC. A lead byte before any
// other byte ('/', a dot, the end) is a character of its own.
bool is_sjis_trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Whether a two-byte Shift-JIS character begins at `at`.
bool sjis_pair_at(std::string_view bytes, std::size_t at) {
  // The bound comes first, so a lead byte at the very end is never paired with a byte outside the
  // string.
  return at + 1 < bytes.size() && is_sjis_lead(static_cast<unsigned char>(bytes[at])) &&
         is_sjis_trail(static_cast<unsigned char>(bytes[at + 1]));
}

// East Asian Wide and Fullwidth characters.
constexpr std::array<std::pair<char32_t, char32_t>, 15> kWide = {{
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
}};

// The ranges include both their ends.
std::size_t columns_of(char32_t cp) {
  for (const auto& [first, last] : kWide) {
    if (cp >= first && cp <= last) return 2;
  }
  return 1;
}

}  // namespace

// An empty string is valid, and so is plain ASCII.
bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8_length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::size_t character_prefix(std::string_view bytes, std::size_t max_bytes) {
  if (bytes.size() <= max_bytes) return bytes.size();
  // Judged over the whole name, not the part that is kept, so the encoding does not change with
  // `max_bytes`.
  const bool utf8 = is_valid_utf8(bytes);
  std::size_t end = 0;
  while (end < bytes.size()) {
    std::size_t n = 1;
    if (utf8) {
      n = utf8_length(bytes, end);
    } else if (sjis_pair_at(bytes, end)) {
      n = 2;
    }
    // A character that would cross the limit is left out whole: 83 5C 41 cut to one byte gives 0,
    // cut to two gives 2.
    if (end + n > max_bytes) break;
    end += n;
  }
  return end;
}

namespace {

// Steps over both bytes of a Shift-JIS pair, so in 83 5C 5C the separator found is at 2, not 1.
// `from` must not point at a second byte, which would be read as a character of its own.
std::size_t separator_from(std::string_view path, std::size_t from, bool sjis) {
  for (std::size_t i = from; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == '\\' || c == '/') return i;
    if (sjis && sjis_pair_at(path, i)) ++i;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t next_separator(std::string_view path, std::size_t from) {
  // The whole path decides the encoding even when the search starts further on.
  return separator_from(path, from, !is_valid_utf8(path));
}

// Searches forward from the start, because from the end a 0x5C cannot be told from the second byte
// of a pair.
std::size_t last_separator(std::string_view path) {
  const bool sjis = !is_valid_utf8(path);
  std::size_t last = std::string_view::npos;
  for (std::size_t at = separator_from(path, 0, sjis); at != std::string_view::npos;
       at = separator_from(path, at + 1, sjis)) {
    last = at;
  }
  return last;
}

// One byte replaces one byte, so positions in `out` match those in `path`, and the scan reads the
// unchanged `path`.
std::string with_separators(std::string_view path, char separator) {
  const bool sjis = !is_valid_utf8(path);
  std::string out(path);
  for (std::size_t at = separator_from(path, 0, sjis); at != std::string_view::npos;
       at = separator_from(path, at + 1, sjis)) {
    out[at] = separator;
  }
  return out;
}

std::size_t display_columns(std::string_view utf8) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = utf8_length(utf8, i);
    // A byte that starts no sequence counts as one column, the same as in column_prefix, so the
    // two agree on any text.
    if (n == 0) {
      ++columns;
      ++i;
      continue;
    }
    columns += columns_of(utf8_code_point(utf8, i, n));
    i += n;
  }
  return columns;
}

// May stop short of `columns` when a wide character does not fit: "aソソ" with 4 columns gives 4
// bytes that fill 3, and the caller pads the rest.
std::size_t column_prefix(std::string_view utf8, std::size_t columns) {
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t n = utf8_length(utf8, i);
    const std::size_t width = n == 0 ? 1 : columns_of(utf8_code_point(utf8, i, n));
    if (used + width > columns) break;
    used += width;
    // Moves on by at least one byte, or an invalid byte would hold the loop in place for ever.
    i += std::max<std::size_t>(n, 1);
  }
  return i;
}

}  // namespace korvex
