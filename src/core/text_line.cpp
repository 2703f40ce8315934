/*
 * Turns the bytes of a text file into lines, and the fields of those lines into 32-bit numbers.
 * start_text_file settles the encoding and leaves the file at its first character; the line
 * readers then share one rule, read_line, fed by a FileReader or by bytes in memory. scan_number
 * stands behind the other number functions, so they agree on where a number ends.
 */
#include "core/text_line.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "platform/file.h"
#include "core/errors.h"

namespace korvex {
namespace {

bool is_space(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::size_t skip_spaces(std::string_view text, std::size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i;
}

// `text` behind the dollar sign.
NumberText parse_hex(std::string_view text) {
  std::size_t i = skip_spaces(text, 0);
  // No digits are reported and `end` stays on the minus sign.
  if (i < text.size() && text[i] == '-') return {0, i, false};
  if (i < text.size() && text[i] == '+') ++i;
  // A 0x prefix counts only with a digit behind it; "0xG" is the number 0.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      hex_digit(text[i + 2]) >= 0) {
    i += 2;
  }
  std::uint64_t value = 0;
  const std::size_t first_digit = i;
  for (; i < text.size() && hex_digit(text[i]) >= 0; ++i) {
    // The value is at most 0x100000000 here, so the product fits 64 bits; once saturated, it
    // passes the limit again with each further digit.
    value = value * 16 + static_cast<std::uint64_t>(hex_digit(text[i]));
    if (value > 0xFFFFFFFFULL) value = 0x100000000ULL;  // saturates; stays above the limit
  }
  const bool overflow = value > 0xFFFFFFFFULL;
  const std::uint32_t result = overflow ? 0xFFFFFFFFU : static_cast<std::uint32_t>(value);
  return {result, i, i > first_digit, overflow};
}

NumberText parse_decimal(std::string_view text) {
  std::size_t i = skip_spaces(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t value = 0;
  bool overflow = false;
  const std::size_t first_digit = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const std::uint64_t wide = std::uint64_t{value} * 10U + static_cast<std::uint32_t>(text[i] - '0');
    // Has to stick: "42949672960" passes the limit at its tenth digit, which leaves the value 0,
    // and the last digit alone would look in range.
    overflow = overflow || wide > 0xFFFFFFFFULL;
    value = static_cast<std::uint32_t>(wide);
  }
  // Negation is modulo 2^32: "-1" gives 0xFFFFFFFF with `overflow` false.
  return {negative ? 0U - value : value, i, i > first_digit, overflow};
}

// The rule for one line, over any source of bytes (`next` gives -1 at its
// end): true only when the source was at its end and nothing was stored.
// `skip_rest`: the rest of a line past the limit is read and dropped, not
// left for the next line.
template <typename NextByte>
bool read_line(NextByte next, std::string& line, std::size_t limit, bool skip_rest = false) {
  line.clear();
  while (true) {
    const int c = next();
    if (c < 0) return line.empty();
    if (c == 0x00 || c == 0x0A || c == 0x1A) return false;
    // Tested after the line ends, so with a limit of 3 "abc" and its LF are read whole, while
    // "abcd" loses the d.
    if (line.size() >= limit) {
      if (!skip_rest) return false;
      continue;
    }
    if (c == 0x0D) continue;
    line.push_back(static_cast<char>(c));
  }
}

}  // namespace

namespace {

auto bytes_of(FileReader& file) {
  return [&file] {
    const int c = file.get();
    // A negative byte also stands for a failure; unchecked, read_line would take it for the end of
    // the file.
    if (c < 0 && file.failed()) fatal_error(ERR_READ, Detail::file(file.file().label()));
    if (c < 0 && file.invalid_text()) fatal_error(ERR_NOT_TEXT, Detail::file(file.file().label()));
    return c;
  };
}

}  // namespace

bool read_text_line(FileReader& file, std::string& line, std::size_t limit) {
  return read_line(bytes_of(file), line, limit);
}

bool read_list_line(FileReader& file, std::string& line) {
  return read_line(bytes_of(file), line, kLongestListLine, true);
}

TextEncoding start_text_file(File& file) {
  std::array<std::uint8_t, 4096> head{};
  const auto got = file.read(head);
  if (!got) fatal_error(ERR_READ, Detail::file(file.label()));
  const auto bytes = std::span(head).first(*got);
  auto starts_with = [&](std::initializer_list<std::uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
  };
  TextEncoding encoding = TextEncoding::Bytes;
  std::size_t mark = 0;
  if (starts_with({0xEF, 0xBB, 0xBF})) {
    mark = 3;
  } else if (starts_with({0xFF, 0xFE})) {
    encoding = TextEncoding::Utf16LittleEndian;
    mark = 2;
  } else if (starts_with({0xFE, 0xFF})) {
    encoding = TextEncoding::Utf16BigEndian;
    mark = 2;
  }
  // UTF-16 is exempt because its plain ASCII characters each contain a zero byte.
  if (encoding == TextEncoding::Bytes && std::find(bytes.begin(), bytes.end(), 0) != bytes.end()) {
    fatal_error(ERR_NOT_TEXT, Detail::file(file.label()));
  }
  // The read above moved the file by up to 4096 bytes; this goes back to just behind the mark, or
  // to 0.
  if (!file.seek(mark)) fatal_error(ERR_READ, Detail::file(file.label()));
  return encoding;
}

std::optional<LeadingText> leading_text(std::span<const std::uint8_t> bytes, std::size_t limit, bool whole_file) {
  std::size_t i = 0;
  // Tells the end of the bytes from a line end, as read_line can return false for both. A text
  // already at the limit counts as decided: "abcd" with a limit of 4 needs no further byte.
  bool ran_out = false;
  LeadingText line;
  line.at_end = read_line(
      [&] {
        if (i < bytes.size()) return int{bytes[i++]};
        ran_out = true;
        return -1;
      },
      line.text, limit);
  // The bytes ended with the line still open, and more of the file follows.
  if (ran_out && !whole_file && line.text.size() < limit) return std::nullopt;
  return line;
}

NumberText scan_number(std::string_view text) {
  if (!text.empty() && text.front() == '$') {
    NumberText hex = parse_hex(text.substr(1));
    // parse_hex counted from behind the dollar sign: "$1F" ends at 2 there and at 3 in `text`.
    hex.end += 1;
    return hex;
  }
  return parse_decimal(text);
}

std::uint32_t parse_number(std::string_view text) { return scan_number(text).value; }

bool text_after_number(std::string_view field) {
  const NumberText number = scan_number(field);
  if (!number.has_digits) return false;
  // For "127 " the rest is one blank, which gives false.
  const std::string_view rest = field.substr(number.end);
  return rest.find_first_not_of(" \t") != std::string_view::npos;
}

}  // namespace korvex
