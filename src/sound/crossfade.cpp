#include "sound/crossfade.h"

#include <algorithm>

#include "sound/arithmetic.h"

namespace korvex {
namespace {

// sin(pi t / 2) for t in [0, 1], by its series to the ninth power, the
// terms in this order (the page computes them in the same order, so the
// two give the same bits).
double quarter_sine(double t) {
  const double x = 1.5707963267948966 * t;
  const double x2 = x * x;
  return x * (1 + x2 * (-1 / 6.0 + x2 * (1 / 120.0 + x2 * (-1 / 5040.0 + x2 * (1 / 362880.0)))));
}

}  // namespace

std::size_t crossfade_length(std::size_t length, std::size_t start, std::size_t end) {
  if (end <= start) return 0;
  return std::min({length, end - start, start});
}

void crossfade(std::span<std::uint8_t> before_end, std::span<const std::uint8_t> before_start) {
  const std::size_t n = std::min(before_end.size(), before_start.size());
  if (n == 0) return;
  double cross = 0, energy_a = 0, energy_b = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double a = before_end[k] - 128.0, b = before_start[k] - 128.0;
    cross += a * b;
    energy_a += a * a;
    energy_b += b * b;
  }
  // cross / sqrt(energy_a energy_b) >= 0.5, without the root.
  const bool alike = cross > 0 && 4 * cross * cross >= energy_a * energy_b;
  for (std::size_t k = 0; k < n; ++k) {
    const double t = static_cast<double>(k + 1) / static_cast<double>(n);
    const double into = alike ? t : quarter_sine(t);
    const double from = alike ? 1 - t : quarter_sine(1 - t);
    const double a = before_end[k] - 128.0, b = before_start[k] - 128.0;
    const double value = round_half_away(from * a + into * b) + 128;
    before_end[k] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
  }
}

}  // namespace korvex
