// The tone: what every command exchanges about one sample of a bank, and the
// one place where the rules about loops and default rates are written.
#pragma once

#include <cstdint>

#include "formats/pcm.h"

namespace korvex {

// A loop field that holds no loop point.
inline constexpr std::uint32_t kNoLoop = 0xFFFFFFFF;

// The rate of a tone that nothing else gives one: a raw sample of an .LFI
// list, a tone coming from a .P86 bank, an FPV rate the table lacks.
inline constexpr std::uint16_t kDefaultRate = 16540;
// A raw sample named in an .LZI list.
inline constexpr std::uint16_t kLziRawRate = 16000;

// One tone's description; all zero is an empty slot. The loop fields are kept exactly as stored, so a
// bank read and written again comes out the same; the questions below are
// how every part of the tool reads them.
struct ToneEntry {
  std::uint32_t top = 0;  // first PCM byte, counted from the end of the bank header
  std::uint32_t size = 0;
  std::uint32_t loop_start = 0;
  std::uint32_t loop_end = 0;
  std::uint16_t rate = 0;  // 0: the slot holds no tone
  // The convention of the bytes where they lie: a bank's data are /PP.
  PcmForm form = PcmForm::PP;

  friend bool operator==(const ToneEntry&, const ToneEntry&) = default;

  // A slot with a rate is a tone, whatever its other fields hold.
  bool exists() const { return rate != 0; }
  // A tone has no loop only when both loop fields are empty; one empty
  // field alone still counts as looped.
  bool has_loop() const { return loop_start != kNoLoop || loop_end != kNoLoop; }
  // Both loop points are there: the definition files write the numbered
  // loop form only then.
  bool has_both_loop_points() const { return loop_start != kNoLoop && loop_end != kNoLoop; }
  // A loop that an audio file can hold: a non-empty stretch of the data.
  bool loop_inside_data() const { return loop_start < loop_end && loop_end <= size; }
};

}  // namespace korvex
