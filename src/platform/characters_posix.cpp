// Shift-JIS names decoded by the C library's converter.
#include "platform/characters.h"

#include <iconv.h>

#include <cerrno>

namespace korvex {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

iconv_t code_page_932() {
  static const iconv_t converter = ::iconv_open("UTF-8", "CP932");
  return converter;
}

}  // namespace

std::string utf8_of_name(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  const iconv_t converter = code_page_932();
  std::string out;
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    // No converter on this system: ASCII shows, the rest is marked.
    for (const char c : bytes) {
      if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
      else out.append(kReplacement);
    }
    return out;
  }
  // A byte of Shift-JIS gives at most three of UTF-8, as does a byte that
  // becomes U+FFFD.
  out.resize(bytes.size() * 3 + 4);
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  while (in_left > 0) {
    if (::iconv(converter, &in, &in_left, &to, &to_left) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) break;
    // A byte that starts no character (or a lead byte at the end).
    for (const char c : kReplacement) *to++ = c;
    to_left -= kReplacement.size();
    ++in;
    --in_left;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(out.size() - to_left);
  return out;
}

}  // namespace korvex
