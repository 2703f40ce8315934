/*
 * Turns a name's bytes into a quoted JSON string, with a callback that escapes one character at a
 * time.
 */
#include "lists/json_text.h"

#include <cstdio>

#include "platform/characters.h"

namespace korvex {

std::string json_string(std::string_view bytes, bool in_script) {
  std::string out = "\"";
  append_as_utf8(out, bytes, [in_script](std::string& text, std::string_view character) {
    // The first byte decides: bytes of a multi-byte UTF-8 character are all 0x80 or above, so none
    // matches an escape case.
    const char c = character.front();
    const bool markup = in_script && (c == '<' || c == '>' || c == '&');
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || markup) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      text += escaped;
    } else {
      text.append(character);
    }
  });
  return out + "\"";
}

}  // namespace korvex
