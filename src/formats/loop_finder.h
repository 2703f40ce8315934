// Loops found in a tone's data: where a loop can end and start again so
// that the seam does not click, for the bank page's suggestions and for
// the link's --autoloop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvex {

struct LoopSuggestion {
  std::uint32_t start = 0;  // the first sample of the loop
  std::uint32_t end = 0;    // one past its last sample
  double similarity = 0;    // of the windows around the seam, 1 when the same
};

// The most samples of a tone's end that the finder looks at: a loop is
// found among its last kLoopFinderWindow samples, so that the memory and
// the time it takes do not grow with the tone.
inline constexpr std::size_t kLoopFinderWindow = 65536;

// The shortest tone the finder looks at.
inline constexpr std::size_t kLoopFinderShortest = 64;

// Up to `count` loops for the 8-bit tone whose last samples are `tail` (the
// bank's convention, 0x80 the midpoint), best first; `offset` is where
// `tail` begins in the tone, and the loops' points are the tone's. A loop
// ends in the last quarter of the tail and starts before it at a rising
// crossing of the tail's mean, as its end does. The seam is judged by the
// windows before the end and before the start, and after the start and the
// end where the tone goes on: 2ab / (a^2 + b^2), which is 1 only where the
// two are the same, amplitude included. Longer loops win between seams
// that are nearly as good. None for a tail shorter than
// kLoopFinderShortest, or one without crossings (silence, a constant).
std::vector<LoopSuggestion> suggest_loops(std::span<const std::uint8_t> tail, std::uint32_t offset = 0,
                                          std::size_t count = 3);

}  // namespace korvex
