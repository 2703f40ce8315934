// The few functions of real numbers the sound stages need, written out so
// that the program needs no maths library at run time.
#pragma once

namespace korvex {

// Rounds half away from zero, as std::round does, for |x| below 2^52.
double round_half_away(double x);

// ln(x) for x > 0.
double natural_log(double x);

// 2^x.
double power_of_two(double x);

// The square root of x >= 0 (0 for anything else).
double square_root(double x);

}  // namespace korvex
