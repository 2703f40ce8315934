#include "core/language.h"

#include <string_view>

#include "platform/env.h"

namespace korvex {
namespace {

bool set_and_not_empty(const std::optional<std::string>& value) { return value && !value->empty(); }

// A locale or language name: ja..., C, POSIX or nothing are Japanese.
msg::Language language_of(const std::string& name) {
  if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("POSIX.")) {
    return msg::Language::Japanese;
  }
  return name.starts_with("ja") ? msg::Language::Japanese : msg::Language::English;
}

}  // namespace

msg::Language choose_language(const LanguageEnvironment& env) {
  if (env.korvex_lang) {
    if (env.korvex_lang->starts_with("ja")) return msg::Language::Japanese;
    if (env.korvex_lang->starts_with("en")) return msg::Language::English;
  }
  if (env.japanese_interface) return *env.japanese_interface ? msg::Language::Japanese : msg::Language::English;
  std::string locale;
  for (const auto* value : {&env.lc_all, &env.lc_messages, &env.lang}) {
    if (set_and_not_empty(*value)) {
      locale = **value;
      break;
    }
  }
  const bool plain = language_of(locale) == msg::Language::Japanese && !locale.starts_with("ja");
  // LANGUAGE is a list walked in order, as gettext walks it: empty entries
  // and languages without a catalogue here are passed over, the first of
  // Japanese or English decides.
  if (!plain && set_and_not_empty(env.language)) {
    std::string_view list = *env.language;
    while (true) {
      const auto colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      if (entry.starts_with("ja")) return msg::Language::Japanese;
      if (entry.starts_with("en")) return msg::Language::English;
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  return language_of(locale);
}

LanguageEnvironment language_environment() {
  LanguageEnvironment env;
  env.korvex_lang = get_env("KORVEX_LANG");
  env.lc_all = get_env("LC_ALL");
  env.lc_messages = get_env("LC_MESSAGES");
  env.lang = get_env("LANG");
  env.language = get_env("LANGUAGE");
  env.japanese_interface = interface_language_is_japanese();
  return env;
}

}  // namespace korvex
