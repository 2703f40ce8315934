// The FatalError that a call throws, if it throws one: tests of code that
// fails through fatal_error assert on what it would print.
#pragma once

#include <optional>
#include <utility>

#include "core/errors.h"

namespace korvex::test {

template <typename Call>
std::optional<FatalError> fatal_error_of(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const FatalError& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace korvex::test
