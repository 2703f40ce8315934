// Environment variables on Windows come through the wide calls, so a folder
// named in Japanese reaches the tool whole whatever the machine's code
// page; the tool sees them as UTF-8.
#include <windows.h>

#include <string>

#include "platform/env.h"
#include "platform/windows_names.h"

namespace korvex {

std::optional<std::string> get_env(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const std::wstring wide_name(name.begin(), name.end());
  const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(needed, L'\0');
  const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  value.resize(got);
  return utf8_of(value);
}

std::optional<bool> interface_language_is_japanese() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

}  // namespace korvex
