/*
 * Copies each value out of getenv's storage, and keeps a variable set to nothing distinct from an
 * unset one.
 */
#include "platform/env.h"

#include <cstdlib>

namespace korvex {

std::optional<std::string> get_env(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<bool> interface_language_is_japanese() { return std::nullopt; }

}  // namespace korvex
