/*
 * Reads a list up to its next '#' line and splits that line at its commas into a name and up to
 * three numbers. Fields that are absent keep their "not given" values, and skipped lines that look
 * meaningful are returned as remarks.
 */
#include "lists/lfi_list.h"

#include <array>
#include <string_view>
#include <vector>

#include "core/text_line.h"

namespace korvex {

LfiLine parse_lfi_line(FileReader& list, std::size_t& line_number) {
  LfiLine out;
  std::string line;
  while (true) {
    // At the end of the list the result is still End, but remarks gathered on the way are returned
    // with it.
    if (read_list_line(list, line)) return out;
    ++line_number;
    if (!line.empty() && line.front() == '#') break;
    if (line.find_first_not_of(" \t") != std::string::npos && line.front() != ';') {
      out.remarks.push_back({line_number, line});
    }
  }
  out.line = line_number;

  const std::string_view text = std::string_view(line).substr(1);
  std::vector<std::size_t> commas;
  // For #HIT.FPV,8270,$100,$1FF the commas behind the '#' are at 7, 12 and 17.
  for (std::size_t i = 0; i < text.size() && commas.size() < 3; ++i) {
    if (text[i] == ',') commas.push_back(i);
  }
  out.name = std::string(text.substr(0, commas.empty() ? text.size() : commas[0]));
  if (commas.empty()) {
    out.result = LfiLine::NameOnly;
    return out;
  }
  auto field = [&](std::size_t k) {
    const std::size_t begin = commas[k] + 1;
    const std::size_t end = k + 1 < commas.size() ? commas[k + 1] : text.size();
    return text.substr(begin, end - begin);
  };
  out.result = LfiLine::WithNumbers;
  std::array<NumberText, 3> numbers{};
  for (std::size_t k = 0; k < commas.size(); ++k) {
    numbers[k] = scan_number(field(k));
    out.text_after[k] = text_after_number(field(k));
    out.overflow[k] = numbers[k].overflow;
  }
  out.rate_value = numbers[kRateField].value;
  // Keeps the low 16 bits: 70000 becomes 4464, while rate_value still holds 70000.
  out.rate = static_cast<std::uint16_t>(out.rate_value);
  if (commas.size() > 1) out.loop_start = numbers[kLoopStartField].value;
  if (commas.size() > 2) out.loop_end = numbers[kLoopEndField].value;
  return out;
}

LfiLine parse_lfi_line(FileReader& list) {
  std::size_t line_number = 0;
  return parse_lfi_line(list, line_number);
}

}  // namespace korvex
