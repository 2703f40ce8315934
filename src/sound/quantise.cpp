/*
 * Rounds and clamps one value to a byte, and starts a tone's noise from its number.
 */
#include "sound/quantise.h"

#include "sound/arithmetic.h"

namespace korvex {

std::uint8_t to_pcm8(double value, double noise) {
  if (value != value) value = 0;  // NaN
  const double scaled = value * 128.0 + noise;
  long step = 0;
  if (scaled <= -128.0) {
    step = -128;
  } else if (scaled >= 127.5) {
    // From 127.5 on, rounding would give 128, and 128 + 128 wraps to 0.
    step = 127;
  } else {
    step = static_cast<long>(round_half_away(scaled));
  }
  return static_cast<std::uint8_t>(step + 128);
}

Dither::Dither(std::uint8_t tone) {
  state_ ^= (std::uint64_t{tone} + 1) * 0xBF58476D1CE4E5B9ULL;
  for (int k = 0; k < 8; ++k) (void)uniform();
}

}  // namespace korvex
