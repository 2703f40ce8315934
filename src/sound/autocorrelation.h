// The autocorrelation of a stretch of values, by the fast Fourier
// transform: what the loop finder reads a tone's period from.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace korvex {

// r[lag] = the sum of x[i] x[i + lag] over every i, for lags 0..most.
std::vector<double> autocorrelation(std::span<const double> x, std::size_t most);

}  // namespace korvex
