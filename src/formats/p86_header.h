// The .P86 bank header: "PCM86 DATA", 0x0A, 0x00, the version, a 24-bit
// total size, then 256 slots of a 24-bit start (from the start of the file)
// and a 24-bit size. The PCM data follow from offset 1552, in the
// sample-file convention.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace korvex {

class File;

inline constexpr std::size_t kP86HeaderBytes = 1552;
inline constexpr std::size_t kP86VersionOffset = 12;
inline constexpr std::size_t kP86TotalSizeOffset = 13;
inline constexpr std::size_t kP86SlotsOffset = 16;
inline constexpr std::size_t kP86SlotBytes = 6;
inline constexpr std::size_t kP86SlotCount = 256;
inline constexpr std::uint32_t kP86MaxValue = 0xFFFFFF;

struct P86Slot {
  std::uint32_t start = 0;  // 0 to 16,777,215
  std::uint32_t size = 0;   // 0: no tone
};

// A .P86 bank's header as values.
struct P86Bank {
  std::array<P86Slot, kP86SlotCount> slots{};
  std::uint32_t total_size = 0;
  // Whether the total size and the data of each of the first `slot_count`
  // slots lie inside a bank file of `file_length` bytes.
  bool fits(std::uint64_t file_length, std::size_t slot_count) const;
};

void init_p86_header(std::span<std::uint8_t> header);

// The whole header of `bank` (version 2), as the conversion writes it.
void encode_p86_header(const P86Bank& bank, std::span<std::uint8_t> header);

// Checks the magic, then the version (1 or 2), failing with ERR_BAD_P86,
// and gives the slots.
P86Bank decode_p86_header(std::span<const std::uint8_t> header);

// Reads the 1552 header bytes from the start of `bank` into `header` and
// decodes them; a shorter file ends with ERR_READ.
P86Bank load_p86_header(std::span<std::uint8_t> header, File& bank);

}  // namespace korvex
