// Which language the run speaks, chosen as gettext programs choose theirs.
#pragma once

#include <optional>
#include <string>

#include "core/messages.h"

namespace korvex {

// What the choice looks at: the variables (nullopt where unset) and, on
// Windows, whether the user's interface language is Japanese.
struct LanguageEnvironment {
  std::optional<std::string> korvex_lang, lc_all, lc_messages, lang, language;
  std::optional<bool> japanese_interface;  // nullopt: the system has none to ask (POSIX)
};

// KORVEX_LANG=ja or en first. Then, on POSIX, the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty is the locale; where it is
// not C or POSIX, LANGUAGE (its first entry) comes before it. A value
// beginning with "ja", or C, POSIX or nothing at all, is Japanese, the
// original's texts; any other is English. On Windows the interface language
// decides the same way, KORVEX_LANG over it.
msg::Language choose_language(const LanguageEnvironment& env);

// The environment of this process.
LanguageEnvironment language_environment();

}  // namespace korvex
