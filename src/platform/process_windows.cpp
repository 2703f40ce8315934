#include <windows.h>

#include <cerrno>

#include "platform/characters.h"
#include "platform/process.h"
#include "platform/windows_names.h"

namespace korvex {
namespace {

// A name typed on the command line, as DOS would have seen it: in Shift-JIS
// when all its characters exist in code page 932, so that it is cut and
// shown as the same name from a Shift-JIS list; in UTF-8 otherwise. A
// Shift-JIS form that would read as UTF-8 stays UTF-8, so that the file
// opened is the one typed.
std::string as_typed(std::wstring_view word) {
  const std::string utf8 = utf8_of(word);
  if (word.empty()) return utf8;
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, word.data(), static_cast<int>(word.size()), nullptr, 0,
                                    nullptr, &lossy);
  if (n <= 0 || lossy) return utf8;
  std::string sjis(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, word.data(), static_cast<int>(word.size()), sjis.data(), n, nullptr,
                      &lossy);
  if (lossy || sjis == utf8 || is_valid_utf8(sjis)) return utf8;
  return sjis;
}

// libstdc++'s std::random_device, which the program never makes, comes in
// with its string classes, and behind it MinGW-w64's rand_s, which would
// load advapi32.dll by name where msvcrt has none. The program needs no
// random numbers: its rand_s refuses, and loads nothing.
int __cdecl refuse_random(unsigned int* value) {
  if (value != nullptr) *value = 0;
  return EINVAL;
}

}  // namespace

extern "C" {
// The import slot that std::random_device calls through.
int(__cdecl* __imp_rand_s)(unsigned int*) = refuse_random;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  const wchar_t* line = GetCommandLineW();
  if (line == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto words = split_command_line(line);
  std::vector<std::string> arguments;
  for (std::size_t i = 1; i < words.size(); ++i) arguments.push_back(as_typed(words[i]));
  return arguments;
}

// Handles have no limit a link could reach.
bool can_hold_open_files(std::size_t) { return true; }

std::string_view manual_hint() { return "korvex.html, beside korvex.exe"; }

}  // namespace korvex
