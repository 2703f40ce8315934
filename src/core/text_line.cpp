#include "core/text_line.h"

#include <array>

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

std::uint32_t parse_hex(std::string_view text) {
  std::size_t i = skip_spaces(text, 0);
  if (i < text.size() && text[i] == '-') return 0;
  if (i < text.size() && text[i] == '+') ++i;
  // A 0x prefix counts only with a digit behind it; "0xG" is the number 0.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      hex_digit(text[i + 2]) >= 0) {
    i += 2;
  }
  std::uint64_t value = 0;
  for (; i < text.size() && hex_digit(text[i]) >= 0; ++i) {
    value = value * 16 + static_cast<std::uint64_t>(hex_digit(text[i]));
    if (value > 0xFFFFFFFFULL) value = 0x100000000ULL;  // saturates; stays above the limit
  }
  return value > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<std::uint32_t>(value);
}

std::uint32_t parse_decimal(std::string_view text) {
  std::size_t i = skip_spaces(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10U + static_cast<std::uint32_t>(text[i] - '0');
  }
  return negative ? 0U - value : value;
}

// The rule for one line, over any source of bytes (`next` gives -1 at its
// end): true only when the source was at its end and nothing was stored.
template <typename NextByte>
bool read_line(NextByte next, std::string& line, std::size_t limit) {
  line.clear();
  while (true) {
    const int c = next();
    if (c < 0) return line.empty();
    if (c == 0x00 || c == 0x0A || c == 0x1A) return false;
    if (line.size() >= limit) return false;
    if (c == 0x0D) continue;
    line.push_back(static_cast<char>(c));
  }
}

}  // namespace

bool read_text_line(FileReader& file, std::string& line, std::size_t limit) {
  return read_line(
      [&file] {
        const int c = file.get();
        if (c < 0 && file.failed()) fatal_error(ERR_READ, Detail::file(file.file().label()));
        return c;
      },
      line, limit);
}

void skip_byte_order_mark(File& file) {
  std::array<std::uint8_t, 3> head{};
  const auto got = file.read(head);
  if (!got) fatal_error(ERR_READ, Detail::file(file.label()));
  const bool mark = *got == head.size() && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
  if (!file.seek(mark ? head.size() : 0)) fatal_error(ERR_READ, Detail::file(file.label()));
}

std::optional<LeadingText> leading_text(std::span<const std::uint8_t> bytes, std::size_t limit, bool whole_file) {
  std::size_t i = 0;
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

std::uint32_t parse_number(std::string_view text) {
  if (!text.empty() && text.front() == '$') return parse_hex(text.substr(1));
  return parse_decimal(text);
}

}  // namespace korvex
