// Numbers in byte buffers. Every multi-byte number in the tool's own files
// is little-endian; some audio containers (IFF, AIFF, AVR) are big-endian.
#pragma once

#include <cstdint>
#include <span>

namespace korvex {

std::uint16_t get_le16(std::span<const std::uint8_t> bytes);
// byte 0 + 256 × byte 1 + 65536 × byte 2, always unsigned.
std::uint32_t get_le24(std::span<const std::uint8_t> bytes);
std::uint32_t get_le32(std::span<const std::uint8_t> bytes);

std::uint16_t get_be16(std::span<const std::uint8_t> bytes);
std::uint32_t get_be32(std::span<const std::uint8_t> bytes);

void put_le16(std::span<std::uint8_t> bytes, std::uint16_t value);
// The low three bytes of the value.
void put_le24(std::span<std::uint8_t> bytes, std::uint32_t value);
void put_le32(std::span<std::uint8_t> bytes, std::uint32_t value);

}  // namespace korvex
