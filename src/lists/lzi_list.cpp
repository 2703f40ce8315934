#include "lists/lzi_list.h"

#include <string_view>

#include "core/text_line.h"
#include "core/errors.h"
#include "core/messages.h"

namespace korvex {
namespace {

[[noreturn]] void syntax_fault(std::string_view reason) { fatal_error(ERR_LIST_SYNTAX, Detail::reason(reason)); }

bool starts_name(char c) { return c >= '.' && c <= '~' && c != '/' && c != '-'; }

// Where the file name begins in the text behind '=', or npos. With options
// in the text the name must follow a blank or a tab, so that option values
// are passed over; without, the first name character starts it.
std::size_t find_file_name(std::string_view tail) {
  const bool option_form = tail.find_first_of("/-") != std::string_view::npos;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (!option_form && tail[i] >= '.' && tail[i] <= '~') return i;
    if (option_form && i > 0 && (tail[i - 1] == ' ' || tail[i - 1] == '\t') && starts_name(tail[i])) return i;
  }
  return std::string_view::npos;
}

// An option's number runs up to a blank, a tab, the next option or the end
// of the line; anything else behind its digits was not meant as it reads.
bool text_after_option_number(std::string_view value) {
  const NumberText number = scan_number(value);
  if (!number.has_digits || number.end >= value.size()) return false;
  const char next = value[number.end];
  return next != ' ' && next != '\t' && next != '/' && next != '-';
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void read_options(std::string_view tail, LziLine& out) {
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (tail[i] != '/' && tail[i] != '-') continue;
    const std::string_view value = tail.substr(std::min(i + 2, tail.size()));
    const char letter = i + 1 < tail.size() ? upper(tail[i + 1]) : '\0';
    switch (letter) {
      case 'R': {
        const std::uint32_t rate = parse_number(value);
        if (rate == 0) syntax_fault(msg::kLziBadValue);
        if (rate > 65535) syntax_fault(msg::kLziBadRate);
        out.rate = static_cast<std::uint16_t>(rate);
        out.text_after[kRateField] = text_after_option_number(value);
        break;
      }
      case 'L': {
        const NumberText start = scan_number(value);
        out.loop_start = start.value;
        out.overflow[kLoopStartField] = start.overflow;
        const auto blank = value.find(' ');
        if (blank == std::string_view::npos) syntax_fault(msg::kLziNoLoopEnd);
        const NumberText end = scan_number(value.substr(blank + 1));
        out.loop_end = end.value;
        out.overflow[kLoopEndField] = end.overflow;
        out.text_after[kLoopStartField] = text_after_option_number(value);
        out.text_after[kLoopEndField] = text_after_option_number(value.substr(blank + 1));
        break;
      }
      case 'P': {
        const char form = value.empty() ? '\0' : upper(value.front());
        if (form != 'N' && form != 'P') syntax_fault(msg::kLziPcmForm);
        out.pcm_form = form == 'N' ? PcmForm::PN : PcmForm::PP;
        break;
      }
      default: syntax_fault(msg::kLziBadOption);
    }
  }
}

}  // namespace

LziLine parse_lzi_line(FileReader& list, std::string& sample_name, ToneUsedTable& tone_used, std::size_t& line_number) {
  LziLine out;
  std::string line;
  do {
    if (read_list_line(list, line)) return out;
    ++line_number;
  } while (line.empty() || line.front() == ';');
  out.end = false;
  try {
    const auto tone = static_cast<std::int32_t>(parse_number(line));
    if (tone < 0 || tone >= static_cast<std::int32_t>(kToneCount)) syntax_fault(msg::kLziToneRange);
    out.tone = static_cast<std::uint8_t>(tone);
    if (tone_used[out.tone] != 0) syntax_fault(msg::kLziToneTwice);
    tone_used[out.tone] = 1;

    const auto equals = line.find('=');
    if (equals == std::string::npos) syntax_fault(msg::kLziNoEquals);
    const std::string_view tail = std::string_view(line).substr(equals + 1);

    const auto name_start = find_file_name(tail);
    if (name_start != std::string_view::npos) sample_name = std::string(tail.substr(name_start));
    // A line without a name links the previous line's file again; before any
    // line has given one there is nothing to link.
    if (sample_name.empty()) syntax_fault(msg::kLziNoFileName);

    read_options(tail, out);
  } catch (FatalError& fault) {
    // Where: the list, the line's number and the line itself, as an
    // editor's error list shows them.
    fault.hint = place_pieces({list.file().label(), line_number});
    fault.hint.push_back(Detail::file(line));
    throw;
  }
  return out;
}

LziLine parse_lzi_line(FileReader& list, std::string& sample_name, ToneUsedTable& tone_used) {
  std::size_t line_number = 0;
  return parse_lzi_line(list, sample_name, tone_used, line_number);
}

}  // namespace korvex
