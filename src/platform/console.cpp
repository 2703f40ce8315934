#include "platform/console.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/characters.h"
#include "platform/env.h"

namespace korvex {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool locale_is_utf8(std::string_view locale) {
  const auto dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  auto codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  const std::string name = lower(codeset);
  return name == "utf-8" || name == "utf8";
}

// The four colour escapes of the tool's texts; NO_COLOR drops just these.
constexpr std::array<std::string_view, 4> kColorEscapes = {"\033[31m", "\033[33m", "\033[36m",
                                                           "\033[37m"};

std::string strip_colors(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto escape_at = text.find('\033', i);
    out.append(text.substr(i, escape_at - i));
    if (escape_at == std::string_view::npos) break;
    i = escape_at;
    const auto known = std::find_if(kColorEscapes.begin(), kColorEscapes.end(),
                                    [&](std::string_view escape) { return text.substr(i, escape.size()) == escape; });
    if (known != kColorEscapes.end()) {
      i += known->size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

ConsoleOptions console_options_from(const ConsoleEnvironment& env) {
  ConsoleOptions options;
  options.color = !(env.no_color && !env.no_color->empty());

  std::optional<Charset> chosen;
  if (env.korvex_charset) {
    const std::string name = lower(*env.korvex_charset);
    if (name == "utf-8" || name == "utf8") chosen = Charset::Utf8;
    if (name == "sjis" || name == "shift_jis" || name == "cp932") chosen = Charset::ShiftJis;
  }
  if (!chosen) {
    chosen = Charset::ShiftJis;
    for (const auto* value : {&env.lc_all, &env.lc_ctype, &env.lang}) {
      if (!*value || (*value)->empty()) continue;
      if (locale_is_utf8(**value)) chosen = Charset::Utf8;
      break;
    }
  }
  options.charset = *chosen;
  if (options.charset == Charset::Utf8 && !env.terminal) options.color = false;
  return options;
}

ConsoleOptions console_options_from_environment() {
  ConsoleEnvironment env;
  env.korvex_charset = get_env("KORVEX_CHARSET");
  env.lc_all = get_env("LC_ALL");
  env.lc_ctype = get_env("LC_CTYPE");
  env.lang = get_env("LANG");
  env.no_color = get_env("NO_COLOR");
  env.terminal = stdout_is_terminal();
  ConsoleOptions options = console_options_from(env);
  options.shows_characters = stdout_shows_characters();
  return options;
}

std::string encode_shift_jis(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // The tool's texts are well formed; anything else is taken byte by byte.
    const std::size_t n = utf8_length(utf8, i);
    const char32_t cp = n == 0 ? static_cast<unsigned char>(utf8[i]) : utf8_code_point(utf8, i, n);
    i += std::max<std::size_t>(n, 1);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    const auto code = shift_jis_code(cp);
    if (!code) {
      out.push_back('?');
      continue;
    }
    if (*code > 0xFF) out.push_back(static_cast<char>(*code >> 8));
    out.push_back(static_cast<char>(*code & 0xFF));
  }
  return out;
}

namespace {

// Today's terminals: back to the terminal's own colours, whatever they are.
std::string with_reset(std::string_view text) {
  constexpr std::string_view kWhite = "\033[37m";
  std::string out(text);
  for (auto at = out.find(kWhite); at != std::string::npos; at = out.find(kWhite, at)) out.replace(at, kWhite.size(), "\033[0m");
  return out;
}

}  // namespace

void Console::text(std::string_view utf8) {
  // Most texts carry no escape, and names and numbers are plain ASCII:
  // those go out as they are, without a copy.
  std::string scratch;
  std::string_view shown = utf8;
  if (utf8.find('\033') != std::string_view::npos && (!options_.color || options_.charset == Charset::Utf8)) {
    scratch = options_.color ? with_reset(utf8) : strip_colors(utf8);
    shown = scratch;
  }
  if (options_.charset == Charset::Utf8 || is_ascii(shown)) {
    pending_ += shown;
  } else {
    pending_ += shift_jis_of(std::string(shown));
  }
  // Whatever emit() does, the next text starts afresh.
  struct Reset {
    Console& console;
    ~Reset() {
      console.pending_.clear();
      console.pending_names_.clear();
    }
  } reset{*this};
  emit(pending_, pending_names_);
}

const std::string& Console::shift_jis_of(const std::string& utf8) {
  // A few texts come back again and again (a warning per tone): each is
  // encoded once.
  constexpr std::size_t kRemembered = 64;
  const auto known = encoded_.find(utf8);
  if (known != encoded_.end()) return known->second;
  if (encoded_.size() < kRemembered) return encoded_.emplace(utf8, encode_shift_jis(utf8)).first->second;
  scratch_ = encode_shift_jis(utf8);
  return scratch_;
}

void Console::bytes(std::string_view raw) {
  pending_names_.push_back({pending_.size(), pending_.size() + raw.size()});
  pending_.append(raw);
}

// Twelve columns, cut between characters. On the UTF-8 console a UTF-8
// name fills them by what it shows (a wide character takes two); otherwise
// by its bytes, as the original's "%-12.12s", which for Shift-JIS is the
// same.
void Console::field12(std::string_view raw) {
  constexpr std::size_t kColumns = 12;
  if ((options_.charset == Charset::Utf8 || options_.shows_characters) && is_valid_utf8(raw)) {
    const std::string_view shown = raw.substr(0, column_prefix(raw, kColumns));
    bytes(shown);
    pending_.append(kColumns - display_columns(shown), ' ');
    return;
  }
  const std::string_view shown = raw.substr(0, character_prefix(raw, kColumns));
  bytes(shown);
  pending_.append(kColumns - shown.size(), ' ');
}

}  // namespace korvex
