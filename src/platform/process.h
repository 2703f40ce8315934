// The process's own arguments and limits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The command-line words after the program's name, as bytes: as the system
// gives them on POSIX, in UTF-8 on Windows (taken from its wide command
// line, so that no name is lost to the code page).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// A Windows command line split into its words as the C runtime splits it
// (the program's name first): blanks part words unless quoted; 2n
// backslashes before a quote are n and the quote opens or closes quoting,
// 2n + 1 are n and a quote; other backslashes are themselves; two quotes
// inside quotes are one.
std::vector<std::wstring> split_command_line(std::wstring_view line);

// Whether the process may hold `count` files open at once (the descriptor
// limit of POSIX systems; Windows sets none that low).
bool can_hold_open_files(std::size_t count);

// Where this system's users find the manual: the manual page on POSIX,
// korvex.html beside korvex.exe on Windows.
std::string_view manual_hint();

}  // namespace korvex
