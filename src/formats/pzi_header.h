// The .PZI bank: "PZI1", 28 zero bytes, then 128 tone slots of 18 bytes
// (top, size, loop_start, loop_end as u32, rate as u16). The tones' PCM data
// follow from file offset 2336, which is top 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/run.h"
#include "formats/tone.h"

namespace korvex {

class File;

inline constexpr std::size_t kPziHeaderBytes = 2336;
inline constexpr std::size_t kPziSlotsOffset = 32;
inline constexpr std::size_t kPziSlotBytes = 18;
inline constexpr std::size_t kSlotTop = 0;
inline constexpr std::size_t kSlotSize = 4;
inline constexpr std::size_t kSlotLoopStart = 8;
inline constexpr std::size_t kSlotLoopEnd = 12;
inline constexpr std::size_t kSlotRate = 16;

// A bank's 128 slots as values. A slot whose rate is 0 holds no tone, but
// its other fields are kept: the conversion to .P86 still reads its size.
struct PziBank {
  std::array<ToneEntry, kToneCount> slots{};

  std::optional<ToneEntry> tone(std::size_t n) const {
    if (!slots[n].exists()) return std::nullopt;
    return slots[n];
  }
  // 1 for every slot that holds a tone.
  ToneUsedTable tone_used() const;
  // Whether the data of every slot with a size lie inside a bank file of
  // `file_length` bytes.
  bool fits(std::uint64_t file_length) const;
};

// The header operations on a header buffer of at least 2336 bytes.
void init_pzi_header(std::span<std::uint8_t> header);
void put_tone_entry(std::span<std::uint8_t> header, std::size_t n, const ToneEntry& entry);
ToneEntry get_tone_entry(std::span<const std::uint8_t> header, std::size_t n);

// The whole header of `bank`, as a link or a conversion writes it.
void encode_pzi_header(const PziBank& bank, std::span<std::uint8_t> header);

// Validates the header and gives its slots. Fails with ERR_BAD_PZI and its
// reason; bytes 4 to 31 are never looked at.
PziBank decode_pzi_header(std::span<const std::uint8_t> header);

// Reads the 2336 header bytes from the start of `bank` into `header` and
// decodes them; a shorter file ends with ERR_READ. The file then stands at
// the first PCM byte.
PziBank load_pzi_header(std::span<std::uint8_t> header, File& bank);

}  // namespace korvex
