// The crossfade of a loop: the samples before its end blended into those
// before its start, so that what plays into the start across the seam is
// what plays into it within the tone. The bank page does the same, with
// the same arithmetic, on the same 8-bit values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvex {

// The crossfade that fits a loop start..end: `length` cut to the loop's
// length and to the start (the samples before the start are what the end
// blends into).
std::size_t crossfade_length(std::size_t length, std::size_t start, std::size_t end);

// Blends `before_end`, the 8-bit values just before a loop's end, into
// `before_start`, those just before its start (of the same length): the
// k-th of n takes (k + 1) / n of the second, so that the last plays as the
// value before the start does. Equal-power gains where the two are unlike
// (correlation below 0.5 about the midpoint), linear ones where they are
// alike; each value rounded half away from zero.
void crossfade(std::span<std::uint8_t> before_end, std::span<const std::uint8_t> before_start);

}  // namespace korvex
