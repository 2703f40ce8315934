// The Windows command line's rules, checked on every system.
#include <gtest/gtest.h>

#include "platform/process.h"

namespace korvex {
namespace {

TEST(CommandLine, SplitsAsTheRuntimeDoes) {
  struct Case {
    std::wstring line;
    std::vector<std::wstring> words;
  };
  const std::vector<Case> cases = {
      {L"korvex.exe L SONG", {L"korvex.exe", L"L", L"SONG"}},
      {L"korvex.exe\tL  \t SONG  ", {L"korvex.exe", L"L", L"SONG"}},
      {L"korvex.exe", {L"korvex.exe"}},
      {L"", {L""}},
      // The program's name: quotes only, no escapes.
      {L"\"C:\\Program Files\\k\\korvex.exe\" I A", {L"C:\\Program Files\\k\\korvex.exe", L"I", L"A"}},
      {L"C:\\k\\korvex.exe\\ I", {L"C:\\k\\korvex.exe\\", L"I"}},
      // Quotes group, and may stand inside a word.
      {L"k L \"My Song\"", {L"k", L"L", L"My Song"}},
      {L"k L My\" \"Song", {L"k", L"L", L"My Song"}},
      {L"k L \"\"", {L"k", L"L", L""}},
      {L"k L \"open", {L"k", L"L", L"open"}},
      // Backslashes are themselves, but before a quote.
      {L"k I C:\\banks\\SONG", {L"k", L"I", L"C:\\banks\\SONG"}},
      {L"k I \"C:\\banks\\\\\"", {L"k", L"I", L"C:\\banks\\"}},
      {L"k a\\\"b", {L"k", L"a\"b"}},
      {L"k a\\\\\\\"b", {L"k", L"a\\\"b"}},
      {L"k a\\\\\"b c\"", {L"k", L"a\\b c"}},
      {L"k a\\\\b", {L"k", L"a\\\\b"}},
      // Two quotes inside quotes are one.
      {L"k \"a\"\"b\" c", {L"k", L"a\"b", L"c"}},
      // Characters beyond ASCII pass whole.
      {L"k IZ \u30C9\u30E9\u30E0", {L"k", L"IZ", L"\u30C9\u30E9\u30E0"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_command_line(c.line), c.words) << std::string(c.line.begin(), c.line.end());
  }
}

}  // namespace
}  // namespace korvex
