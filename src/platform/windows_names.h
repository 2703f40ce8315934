// File names on Windows: the tool's names are bytes (from lists, from the
// command line); the system's are UTF-16. Bytes that are valid UTF-8 are
// read as UTF-8, any others as Shift-JIS (code page 932), the encoding of
// lists written for DOS, whatever the machine's own code page.
#pragma once

#include <string>
#include <string_view>

namespace korvex {

std::wstring windows_name(std::string_view bytes);

// UTF-16 to UTF-8.
std::string utf8_of(std::wstring_view wide);

}  // namespace korvex
