#include "sound/arithmetic.h"

#include <cstdint>

namespace korvex {

double round_half_away(double x) {
  const double whole = static_cast<double>(static_cast<std::int64_t>(x));
  const double part = x - whole;
  if (part >= 0.5) return whole + 1;
  if (part <= -0.5) return whole - 1;
  return whole;
}

// By the series of atanh over a range halved to [1/2, 2).
double natural_log(double x) {
  constexpr double kLn2 = 0.69314718055994530942;
  double power = 0;
  while (x >= 2) {
    x /= 2;
    power += 1;
  }
  while (x < 0.5) {
    x *= 2;
    power -= 1;
  }
  const double y = (x - 1) / (x + 1), y2 = y * y;
  double term = y, sum = 0;
  for (int k = 1; k < 80; k += 2) {
    sum += term / k;
    term *= y2;
  }
  return 2 * sum + power * kLn2;
}

// By the halving of the exponent to below 1 and the series of the
// exponential.
double power_of_two(double x) {
  constexpr double kLn2 = 0.69314718055994530942;
  double whole = 1;
  while (x >= 1) {
    whole *= 2;
    x -= 1;
  }
  while (x < 0) {
    whole /= 2;
    x += 1;
  }
  const double y = x * kLn2;
  double term = 1, sum = 1;
  for (int k = 1; k < 30; ++k) {
    term *= y / k;
    sum += term;
  }
  return whole * sum;
}

// Newton's steps from a first guess of the right power of two.
double square_root(double x) {
  if (!(x > 0)) return 0;
  double guess = 1;
  double rest = x;
  while (rest >= 4) {
    rest /= 4;
    guess *= 2;
  }
  while (rest < 0.25) {
    rest *= 4;
    guess /= 2;
  }
  for (int k = 0; k < 8; ++k) guess = 0.5 * (guess + x / guess);
  return guess;
}

}  // namespace korvex
