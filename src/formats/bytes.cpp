/*
 * Builds and splits integers with shifts on single bytes, so the result does not depend on the
 * host's byte order or on alignment. The wider forms reuse the narrower ones where the layouts
 * nest. No length is checked here: a span must hold at least as many bytes as the number is wide.
 */
#include "formats/bytes.h"

namespace korvex {

std::uint16_t get_le16(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t get_le24(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16);
}

std::uint32_t get_le32(std::span<const std::uint8_t> bytes) {
  // Widened before the shift: a byte promotes to signed int, and 0x80 or more would reach its sign
  // bit.
  return get_le24(bytes) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint16_t get_be16(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

std::uint32_t get_be32(std::span<const std::uint8_t> bytes) {
  return (static_cast<std::uint32_t>(get_be16(bytes)) << 16) | get_be16(bytes.subspan(2));
}

void put_le16(std::span<std::uint8_t> bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_le24(std::span<std::uint8_t> bytes, std::uint32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
  bytes[2] = static_cast<std::uint8_t>(value >> 16);
}

void put_le32(std::span<std::uint8_t> bytes, std::uint32_t value) {
  put_le24(bytes, value);
  bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace korvex
