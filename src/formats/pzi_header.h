// The .PZI bank header: "PZI1", 28 zero bytes, then 128 tone slots of 18
// bytes (top, size, loop_start, loop_end as u32, rate as u16). The tones' PCM
// data follow from file offset 2336, which is top 0.
#pragma once

#include <cstdint>
#include <span>

#include "shell/run.h"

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

inline constexpr std::uint32_t kNoLoop = 0xFFFFFFFF;

struct ToneEntry {
  std::uint32_t top = 0;
  std::uint32_t size = 0;
  std::uint32_t loop_start = 0;
  std::uint32_t loop_end = 0;
  std::uint16_t rate = 0;  // 0: the slot holds no tone
  friend bool operator==(const ToneEntry&, const ToneEntry&) = default;
};

void init_pzi_header(std::span<std::uint8_t> header);
std::span<std::uint8_t> tone_slot(std::span<std::uint8_t> header, std::size_t n);
std::span<const std::uint8_t> tone_slot(std::span<const std::uint8_t> header, std::size_t n);
void put_tone_entry(std::span<std::uint8_t> header, std::size_t n, const ToneEntry& entry);
ToneEntry get_tone_entry(std::span<const std::uint8_t> header, std::size_t n);

// Validates the header in the buffer and sets every flag of `tone_used`
// from the slots' rates. Fails with ERR_BAD_PZI and its reason.
void check_pzi_header(std::span<const std::uint8_t> header, ToneUsedTable& tone_used);

// Reads the 2336 header bytes from the start of `bank` and checks them; the
// file then stands at the first PCM byte.
void load_pzi_header(std::span<std::uint8_t> header, File& bank, ToneUsedTable& tone_used);

}  // namespace korvex
