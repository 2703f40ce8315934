// The entry: banner, usage text, work buffers, dispatch on the first letter
// of the command word, and the one place where a failed run is reported.
#pragma once

#include <span>
#include <string>

#include "platform/console.h"

namespace korvex {

void show_usage(Console& console);

// `arguments` are the command-line words after the program name: the
// command word, the file name, and any further words (ignored). Returns the
// exit status: 0 after a completed command or the usage text for too few
// words; 1 after a fatal error, a command word that names no command (with
// the usage text), a failing standard output, or when the work buffers
// cannot be had. `errors`, when given, is standard error: it gets the error
// line of a JSON listing, and the line that says standard output failed.
int korvex_main(std::span<const std::string> arguments, Console& console, Console* errors = nullptr);

}  // namespace korvex
