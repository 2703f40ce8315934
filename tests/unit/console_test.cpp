#include "platform/console.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/messages.h"
#include "support/sandbox.h"

namespace korvex {
namespace {

using Var = std::optional<std::string>;

ConsoleEnvironment env_of(Var charset, Var lc_all = {}, Var lc_ctype = {}, Var lang = {}) {
  ConsoleEnvironment env;
  env.korvex_charset = std::move(charset);
  env.lc_all = std::move(lc_all);
  env.lc_ctype = std::move(lc_ctype);
  env.lang = std::move(lang);
  return env;
}

struct CharsetCase {
  ConsoleEnvironment env;
  Charset expected;
};

TEST(ConsoleOptions, CharsetFromVariables) {
  const std::vector<CharsetCase> cases = {
      {env_of({}), Charset::ShiftJis},
      {env_of("utf-8"), Charset::Utf8},
      {env_of("UTF8"), Charset::Utf8},
      {env_of("sjis", "C.UTF-8"), Charset::ShiftJis},
      {env_of("Shift_JIS"), Charset::ShiftJis},
      {env_of("cp932", {}, {}, "ja_JP.utf8"), Charset::ShiftJis},
      {env_of({}, "C"), Charset::ShiftJis},
      {env_of({}, "C", {}, "C.UTF-8"), Charset::ShiftJis},  // LC_ALL decides first
      {env_of({}, "", "ja_JP.UTF-8@euro"), Charset::Utf8},  // an empty value is passed over
      {env_of({}, {}, {}, "ja_JP.utf8"), Charset::Utf8},
      {env_of({}, {}, {}, "ja_JP.SJIS"), Charset::ShiftJis},
      {env_of({}, {}, {}, "en_US"), Charset::ShiftJis},
      {env_of("latin1", {}, {}, "C.UTF-8"), Charset::Utf8},  // an unknown name leaves it to the locale
  };
  for (const auto& c : cases) {
    EXPECT_EQ(console_options_from(c.env).charset, c.expected)
        << c.env.korvex_charset.value_or("-") << " " << c.env.lc_all.value_or("-") << " "
        << c.env.lc_ctype.value_or("-") << " " << c.env.lang.value_or("-");
  }
}

TEST(ConsoleOptions, NoColorNeedsAValue) {
  ConsoleEnvironment env;
  EXPECT_TRUE(console_options_from(env).color);
  env.no_color.emplace();
  EXPECT_TRUE(console_options_from(env).color);
  env.no_color.emplace(1, '0');
  EXPECT_FALSE(console_options_from(env).color);
}

TEST(Console, DropsOnlyTheFourColourEscapes) {
  StringConsole console(ConsoleOptions{Charset::Utf8, false});
  console.text("\n\033[31mError:\033[37mx\033[33m\033[36m\033[1m");
  console.bytes("\033[31m");
  console.text("\n");
  EXPECT_EQ(console.output(), "\nError:x\033[1m\033[31m\n");
}

TEST(Console, FieldOfTwelve) {
  StringConsole console(ConsoleOptions{Charset::ShiftJis, true});
  console.field12("A.PZI");
  console.field12("ABCDEFGHIJKLMN");
  EXPECT_EQ(console.output(), "");  // fields go out with the text behind them
  console.text("\n");
  EXPECT_EQ(console.output(), "A.PZI       ABCDEFGHIJKL\n");
}

TEST(ShiftJis, FullWidthTildeIsCodePage932) {
  EXPECT_EQ(encode_shift_jis("０～１２７"), "\x82\x4F\x81\x60\x82\x50\x82\x51\x82\x56");
  EXPECT_EQ(encode_shift_jis(".P86 → .PZI"), ".P86 \x81\xA8 .PZI");
}

// Every character of every text must be in the table, with the code that
// the system's converter gives.
TEST(ShiftJis, CatalogueMatchesSystemConverter) {
  for (const msg::Message& text : msg::all_texts()) {
    EXPECT_EQ(encode_shift_jis(text.japanese), test::sjis(text.japanese)) << text.japanese;
  }
}

// Every text in both languages: none empty, the English one plain ASCII,
// and both with the same line ends, tabs and colour escapes, so that either
// fits where the other stands.
TEST(Catalogue, EveryTextInBothLanguages) {
  const auto shape = [](std::string_view text) {
    std::string marks;
    for (const char c : text) {
      if (c == '\n' || c == '\t' || c == '\033') marks += c;
    }
    return marks;
  };
  for (const msg::Message& text : msg::all_texts()) {
    EXPECT_FALSE(text.japanese.empty());
    EXPECT_FALSE(text.english.empty()) << text.japanese;
    EXPECT_TRUE(std::all_of(text.english.begin(), text.english.end(), [](char c) { return (c & 0x80) == 0; }))
        << text.english;
    EXPECT_EQ(shape(text.japanese), shape(text.english)) << text.japanese << " / " << text.english;
    EXPECT_EQ(text.japanese.find('%'), std::string_view::npos) << text.japanese;
    EXPECT_EQ(text.english.find('%'), std::string_view::npos) << text.english;
  }
}

TEST(ShiftJis, ByteStringsPassThroughFileNames) {
  StringConsole console;
  console.bytes("\x83\x65.PZI");
  console.text("\n");
  EXPECT_EQ(console.output(), "\x83\x65.PZI\n");
}

}  // namespace
}  // namespace korvex
