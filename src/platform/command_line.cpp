// The Windows command line's rules, as the C runtime reads a program's
// arguments: written out here so that the program needs no library beyond
// the runtime's own for it.
#include "platform/process.h"

namespace korvex {

std::vector<std::wstring> split_command_line(std::wstring_view line) {
  std::vector<std::wstring> words;
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  std::size_t at = 0;
  // The program's name: up to the next quote when it begins with one (a
  // folder name may hold anything but a quote), else up to a blank.
  std::wstring program;
  if (at < line.size() && line[at] == L'"') {
    for (++at; at < line.size() && line[at] != L'"'; ++at) program += line[at];
    if (at < line.size()) ++at;
  } else {
    for (; at < line.size() && !blank(line[at]); ++at) program += line[at];
  }
  words.push_back(std::move(program));
  while (true) {
    while (at < line.size() && blank(line[at])) ++at;
    if (at >= line.size()) break;
    std::wstring word;
    bool quoted = false;
    while (at < line.size() && (quoted || !blank(line[at]))) {
      if (line[at] == L'\\') {
        std::size_t backslashes = 0;
        while (at < line.size() && line[at] == L'\\') {
          ++backslashes;
          ++at;
        }
        if (at < line.size() && line[at] == L'"') {
          // Before a quote, each pair is one backslash, and an odd one
          // makes the quote a character.
          word.append(backslashes / 2, L'\\');
          if (backslashes % 2 == 1) {
            word += L'"';
            ++at;
          }
        } else {
          word.append(backslashes, L'\\');
        }
        continue;
      }
      if (line[at] == L'"') {
        // Two quotes inside quotes are one quote.
        if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
          word += L'"';
          at += 2;
          continue;
        }
        quoted = !quoted;
        ++at;
        continue;
      }
      word += line[at++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace korvex
