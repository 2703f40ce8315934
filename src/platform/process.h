// The process's own arguments.
#pragma once

#include <string>
#include <vector>

namespace korvex {

// The command-line words after the program's name, as bytes: as the system
// gives them on POSIX, in UTF-8 on Windows (taken from its wide command
// line, so that no name is lost to the code page).
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace korvex
