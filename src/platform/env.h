// Environment variables.
#pragma once

#include <optional>
#include <string>

namespace korvex {

// The value of a variable, or nullopt when it is not set.
std::optional<std::string> get_env(const std::string& name);

}  // namespace korvex
