// The language of the run, chosen as gettext programs choose theirs.
#include "core/language.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

// KORVEX_LANG decides first if it names Japanese or English, then the interface language if known.
// After that the locale is the first non-empty value of LC_ALL, LC_MESSAGES and LANG. No locale, C
// or POSIX gives Japanese without a look at LANGUAGE; otherwise the first LANGUAGE entry that has
// texts wins, and failing that the locale itself, where any language but Japanese gives English.
// So LANG=en_US.UTF-8 with LANGUAGE=xx:ja passes over xx and gives Japanese.
TEST(Language, ChosenAsGettextChooses) {
  using L = msg::Language;
  using V = std::optional<std::string>;
  // V{} is a variable that is not set, "" one that is set but empty. The parameters do not stand
  // in order of precedence: japanese_interface comes last yet beats every locale variable.
  const auto env = [](V korvex_lang = {}, V lc_all = {}, V lc_messages = {}, V lang = {}, V language = {},
                       std::optional<bool> japanese_interface = {}) {
    // Filled by position, and five of the members take the same type here: a changed member order
    // would compile and test the wrong variables.
    return LanguageEnvironment{korvex_lang, lc_all, lc_messages, lang, language, japanese_interface};
  };
  struct Case {
    const char* what;
    LanguageEnvironment env;
    L want;
  };
  const std::vector<Case> cases = {
      {"nothing set", env(), L::Japanese},
      {"LANG=C", env(V{}, V{}, V{}, "C"), L::Japanese},
      {"LANG=POSIX", env(V{}, V{}, V{}, "POSIX"), L::Japanese},
      {"LANG=C.UTF-8", env(V{}, V{}, V{}, "C.UTF-8"), L::Japanese},
      {"LANG=ja_JP.UTF-8", env(V{}, V{}, V{}, "ja_JP.UTF-8"), L::Japanese},
      {"LANG=en_US.UTF-8", env(V{}, V{}, V{}, "en_US.UTF-8"), L::English},
      {"LANG=de_DE", env(V{}, V{}, V{}, "de_DE"), L::English},
      {"LC_ALL over LC_MESSAGES over LANG", env(V{}, "ja_JP", "en_US", "en_US"), L::Japanese},
      {"LC_MESSAGES over LANG", env(V{}, V{}, "fr_FR", "ja_JP"), L::English},
      {"an empty LC_ALL is passed over", env(V{}, "", V{}, "en_GB.UTF-8"), L::English},
      {"LC_ALL=C over LANG", env(V{}, "C", V{}, "en_US.UTF-8"), L::Japanese},
      {"LANGUAGE first where the locale is not C", env(V{}, V{}, V{}, "ja_JP.UTF-8", "en_US:ja"), L::English},
      {"LANGUAGE, its first entry", env(V{}, V{}, V{}, "en_US.UTF-8", "ja:en"), L::Japanese},
      {"LANGUAGE, an entry with its territory", env(V{}, V{}, V{}, "en_US.UTF-8", "ja_JP:en"), L::Japanese},
      {"LANGUAGE not where the locale is C", env(V{}, "C", V{}, V{}, "en_US"), L::Japanese},
      {"LANGUAGE not without a locale", env(V{}, V{}, V{}, V{}, "en_US"), L::Japanese},
      {"an empty LANGUAGE is passed over", env(V{}, V{}, V{}, "en_US", ""), L::English},
      {"LANGUAGE's empty entries are passed over", env(V{}, V{}, V{}, "en_US.UTF-8", ":en"), L::English},
      {"LANGUAGE's empty entry before ja", env(V{}, V{}, V{}, "en_US.UTF-8", ":ja"), L::Japanese},
      {"LANGUAGE walks on past a language without texts", env(V{}, V{}, V{}, "en_US.UTF-8", "xx:ja"), L::Japanese},
      {"LANGUAGE of no language with texts: the locale", env(V{}, V{}, V{}, "ja_JP.UTF-8", "fr:de"), L::Japanese},
      {"KORVEX_LANG=en_US", env("en_US", V{}, V{}, "ja_JP"), L::English},
      {"KORVEX_LANG=ja over all", env("ja", "en_US", "en_US", "en_US", "en"), L::Japanese},
      {"KORVEX_LANG=en over all", env("en", "ja_JP", V{}, V{}, "ja"), L::English},
      {"KORVEX_LANG of another value is passed over", env("xx", V{}, V{}, "en_US"), L::English},
      {"a Japanese interface", env(V{}, V{}, V{}, "en_US", V{}, true), L::Japanese},
      {"another interface", env(V{}, V{}, V{}, "ja_JP", V{}, false), L::English},
      {"KORVEX_LANG over the interface", env("ja", V{}, V{}, V{}, V{}, false), L::Japanese},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_language(c.env), c.want) << c.what;
}

// The same constant is read twice, so its text must be picked at each reading and not once at the
// start.
TEST(Language, TextsReadAsTheRunsLanguage) {
  msg::set_language(msg::Language::English);
  EXPECT_EQ(std::string_view(msg::kDone), "Done.\n");
  // The language belongs to no object here and outlives the test, so this last setting is what
  // tests run later in the same process start from.
  msg::set_language(msg::Language::Japanese);
  EXPECT_EQ(std::string_view(msg::kDone), "終了しました。\n");
}

}  // namespace
}  // namespace korvex
