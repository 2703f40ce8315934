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
  // The seam error: over the samples before the start and before the end
  // (kSeamWindow of them, fewer where the start is nearer the tone's
  // first sample), sum (a - b)^2 / sum (a^2 + b^2); 0 where the loop
  // plays into its start exactly as the tone does, 1 for unrelated sound.
  // A loop of the whole tone (a single cycle) plays into its start as the
  // wave itself does: 0.
  double error = 1;
  // The loop's length in periods of the tone's pitch, a whole number for a
  // loop of whole periods; 0 when the tone has no clear period.
  double periods = 0;
  double level = 0;  // the loop's RMS against the tone's loudest stretch
};

// The seam error in decibels, as the page and the warnings give it.
double seam_error_db(double error);

// A level against the loudest stretch (an RMS ratio) in decibels.
double level_db(double level);

// The samples before a loop's start and its end that the seam is judged by.
inline constexpr std::size_t kSeamWindow = 64;

// The most samples of a tone's end that the finder looks at: a loop is
// found among its last kLoopFinderWindow samples, so that the memory and
// the time it takes do not grow with the tone.
inline constexpr std::size_t kLoopFinderWindow = 65536;

// The shortest tone the finder looks at: one sample is no loop.
inline constexpr std::size_t kLoopFinderShortest = 2;

// A seam error above this (-17 dB) is an audible bump: such a loop is
// offered only for a clearly pitched tone that has no smoother one, and
// none above -6 dB.
inline constexpr double kWorstSeamError = 0.02;

// A loop this far below the tone's loudest stretch (RMS, -20 dB) is none:
// beside the tone it is near-silence.
inline constexpr double kQuietestLoop = 0.1;

// A loop below this level (-12 dB) against the loudest stretch is said to be
// quiet, with its level.
inline constexpr double kQuietLoop = 0.25;

// Up to `count` loops for the 8-bit tone whose last samples are `tail` (the
// bank's convention, 0x80 the midpoint), played at `rate` Hz, best first;
// `offset` is where `tail` begins in the tone, and the loops' points are
// the tone's.
//
// A loop holds whole periods of the tone's pitch and lies anywhere in its
// steady part: every length near a whole number of periods is judged at
// every start, on the whole seam window; a loop whose content is not
// steady (a gap, an onset, a decay inside it), whose pitch moves, whose
// seam lies in near-silence, that is 20 dB below the loudest stretch or
// whose seam error is above kWorstSeamError (save as said there) is none,
// and so is every loop of a one-shot (a tone that falls from its loudest
// stretch to its end by 20 dB faster than a sustain decays). Of the rest,
// the longest whose seam is alike to the best and that no loop of nearly
// its length betters is offered first. A tone without a clear period
// (noise) gets no loop, unless it is one cycle of a wave whose wrap is as
// smooth as its own steps (or a ramp's): the whole tone, at error 0.
std::vector<LoopSuggestion> suggest_loops(std::span<const std::uint8_t> tail, std::uint32_t rate,
                                          std::uint32_t offset = 0, std::size_t count = 3);

}  // namespace korvex
