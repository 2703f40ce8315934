// Names as JSON strings, for the JSON listing and the bank page.
#pragma once

#include <string>
#include <string_view>

namespace korvex {

// A name's bytes as a JSON string, in quotes: its characters read as the
// console reads them (valid UTF-8, else Shift-JIS), quotes, backslashes and
// control characters escaped. `in_script` escapes <, > and & as well, so
// that the string can stand inside an HTML <script> element.
std::string json_string(std::string_view bytes, bool in_script = false);

}  // namespace korvex
