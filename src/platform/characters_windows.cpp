// Shift-JIS names decoded by Windows' own code page 932.
#include "platform/characters.h"

#include <windows.h>

namespace korvex {

std::string utf8_of_name(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    const std::size_t n = lead && i + 1 < bytes.size() ? 2 : 1;
    wchar_t wide[2];
    // One character per call keeps a failure local; the flag makes invalid input fail instead of
    // being silently replaced.
    const int got = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data() + i, static_cast<int>(n), wide, 2);
    if (got == 1) {
      append_utf8(out, static_cast<char32_t>(wide[0]));
    } else {
      out.append("\xEF\xBF\xBD");
      // Only one byte is given up, even after a failed pair: the second byte is then read again as
      // a possible character start.
      i += 1;
      continue;
    }
    i += n;
  }
  return out;
}

}  // namespace korvex
