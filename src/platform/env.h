// Environment variables.
#pragma once

#include <optional>
#include <string>

namespace korvex {

// The value of a variable, or nullopt when it is not set.
std::optional<std::string> get_env(const std::string& name);

// Whether the user's interface language is Japanese, where the system has
// one to ask (Windows); nullopt on POSIX, where the locale variables say.
std::optional<bool> interface_language_is_japanese();

}  // namespace korvex
