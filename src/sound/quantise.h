// The 8-bit step: decoded values to the bank's offset-binary, with or
// without dither.
#pragma once

#include <cstdint>

namespace korvex {

// One mono value in [-1, 1] (or beyond, for float data) to offset-binary
// (0x80 the midpoint), rounded half away from zero and clamped; `noise`, in
// steps, is added before the rounding (dither). NaN is silence.
std::uint8_t to_pcm8(double value, double noise = 0);

// The same triangular noise on every pass over a tone: the difference of
// two uniform values from a sequence of the tone's own (seeded by its
// number), within one 8-bit step either way.
class Dither {
 public:
  explicit Dither(std::uint8_t tone);
  double next() { return uniform() - uniform(); }

 private:
  double uniform() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

}  // namespace korvex
