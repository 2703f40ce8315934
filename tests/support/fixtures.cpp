/*
 * Builds binary test files in strings: a header of fixed size is filled first, fields are then
 * written over it at their offsets, and the data is appended. Values go in as given and are not
 * checked against the data, so a test can also make headers that contradict it.
 */
#include "support/fixtures.h"

namespace korvex::test {

// Overwrites in place, low byte first, and does not grow the string: s must already hold at + 4
// bytes. 0x12345678 becomes 78 56 34 12.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

void put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::uint32_t get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the bytes
  // already gathered.
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(s[at + k]);
  return v;
}

std::string pzi_bank(const std::map<int, Slot>& slots, const std::string& data, const std::string& magic) {
  std::string h(2336, '\0');
  h.replace(0, magic.size(), magic);
  for (const auto& [n, slot] : slots) {
    // Slot 1 starts at 50, and 128 slots fill the header exactly, so n must be 0 to 127. Slots
    // missing from the map stay all zero and do not get the defaults of Slot.
    const std::size_t at = 32 + 18 * static_cast<std::size_t>(n);
    put32(h, at, slot.top);
    put32(h, at + 4, slot.size);
    put32(h, at + 8, slot.loop_start);
    put32(h, at + 12, slot.loop_end);
    put16(h, at + 16, slot.rate);
  }
  return h + data;
}

std::string p86_bank(const std::map<int, P86Tone>& slots, std::uint32_t total_size, const std::string& data) {
  std::string h(1552, '\0');
  h.replace(0, 10, "PCM86 DATA");
  h[10] = 0x0A;
  h[12] = 2;
  // Keeps the low 24 bits; a higher byte of v is lost.
  auto put24 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 3; ++k) h[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  put24(13, total_size);
  for (const auto& [n, slot] : slots) {
    // Slot 2 has its start at 28 and its size at 31; the header has room for n from 0 to 255.
    put24(16 + 6 * static_cast<std::size_t>(n), slot.start);
    put24(16 + 6 * static_cast<std::size_t>(n) + 3, slot.size);
  }
  return h + data;
}

std::string fpv_file(const std::string& data, std::uint16_t top, std::uint16_t loop_start, std::uint8_t rate_code,
                     std::uint8_t loop_flag) {
  // Bytes that no line below sets keep the value 0xFF.
  std::string h(256, '\xFF');
  h.replace(0, 4, "FSPP");
  put16(h, 4, top);
  put16(h, 6, 0);
  put16(h, 8, loop_start);
  h[10] = 0;
  h[11] = static_cast<char>(rate_code);
  h[12] = 0;
  h[13] = 0;
  h[14] = static_cast<char>(loop_flag);
  return h + data;
}

std::string tone_bytes(std::size_t n, int seed) {
  std::string s(n, '\0');
  // Steps by 3 + seed and wraps at 256: seed 1 gives 17, 21, 25 and so on, the same on each run.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * (3 + seed) + seed * 17) & 0xFF);
  return s;
}

std::string flipped(std::string bytes) {
  // The flip is its own inverse, so a second call restores the bytes.
  for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x80);
  return bytes;
}

}  // namespace korvex::test
