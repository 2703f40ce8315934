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
  // The seam error: over the kSeamWindow samples before the start and
  // before the end, sum (a - b)^2 / sum (a^2 + b^2); 0 where the loop
  // plays into its start exactly as the tone does, 1 for unrelated sound.
  double error = 1;
  double periods = 0;  // the loop's length in periods of the tone; 0 when it has no clear period
  double level = 0;    // the loop's RMS against the tone's loudest stretch
};

// The seam error in decibels, as the page and the warnings give it.
double seam_error_db(double error);

// The samples before a loop's start and its end that the seam is judged by.
inline constexpr std::size_t kSeamWindow = 64;

// The most samples of a tone's end that the finder looks at: a loop is
// found among its last kLoopFinderWindow samples, so that the memory and
// the time it takes do not grow with the tone.
inline constexpr std::size_t kLoopFinderWindow = 65536;

// The shortest tone the finder looks at.
inline constexpr std::size_t kLoopFinderShortest = 64;

// Loops whose seam error is above this (-17 dB) are none worth offering: the tone
// has no steady part (a one-shot drum, noise).
inline constexpr double kWorstSeamError = 0.02;

// A loop this far below the tone's loudest stretch (RMS) is none: the tone
// has decayed (to silence, say) before it.
inline constexpr double kQuietestLoop = 0.1;

// Up to `count` loops for the 8-bit tone whose last samples are `tail` (the
// bank's convention, 0x80 the midpoint), best first; `offset` is where
// `tail` begins in the tone, and the loops' points are the tone's.
//
// A loop ends in the last half of the tail and is at least the longer of
// four periods and a sixteenth of the tail long; its seam error is the
// least the finder finds there: every pair of rising crossings is judged
// on a short window, and the best pairs are moved along the tone by up to
// half a period and then each point by a few samples, judged on the whole
// window. Between seams alike (within a twentieth), the longer loop wins;
// one more than 12 dB below the tone's loudest stretch gives way to a
// louder one whose seam is nearly as good. None for a tail shorter than
// kLoopFinderShortest, one without a steady part (no loop with an error of
// at most kWorstSeamError, none louder than kQuietestLoop).
std::vector<LoopSuggestion> suggest_loops(std::span<const std::uint8_t> tail, std::uint32_t offset = 0,
                                          std::size_t count = 3);

}  // namespace korvex
