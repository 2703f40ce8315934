#include "sound/autocorrelation.h"

#include <complex>
#include <utility>

#include "sound/arithmetic.h"

namespace korvex {
namespace {

using Complex = std::complex<double>;

// The unit roots exp(-2 pi i k / size) for k below size / 2, from the
// halved angles of a quarter turn (no trigonometry at run time).
std::vector<Complex> unit_roots(std::size_t size) {
  double c = 0, s = 1;  // a quarter turn
  for (std::size_t turn = 4; turn < size; turn *= 2) {
    const double half_c = square_root((1 + c) / 2);
    s = s / (2 * half_c);
    c = half_c;
  }
  std::vector<Complex> roots(size / 2);
  const Complex step = size >= 4 ? Complex(c, -s) : Complex(-1, 0);
  Complex w(1, 0);
  for (std::size_t k = 0; k < roots.size(); ++k) {
    roots[k] = w;
    w *= step;
    // Every 64 steps, back to unit length.
    if (k % 64 == 63) w /= square_root(std::norm(w));
  }
  return roots;
}

// In place, iterative radix 2; `inverse` conjugates the roots (unscaled).
void transform(std::vector<Complex>& a, const std::vector<Complex>& roots, bool inverse) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const std::size_t stride = n / length;
    for (std::size_t i = 0; i < n; i += length) {
      for (std::size_t k = 0; k < length / 2; ++k) {
        const Complex w = inverse ? std::conj(roots[k * stride]) : roots[k * stride];
        const Complex u = a[i + k], v = a[i + k + length / 2] * w;
        a[i + k] = u + v;
        a[i + k + length / 2] = u - v;
      }
    }
  }
}

}  // namespace

std::vector<double> autocorrelation(std::span<const double> x, std::size_t most) {
  std::size_t size = 1;
  while (size < 2 * x.size()) size <<= 1;
  std::vector<Complex> a(size);
  for (std::size_t i = 0; i < x.size(); ++i) a[i] = x[i];
  const auto roots = unit_roots(size);
  transform(a, roots, false);
  for (Complex& v : a) v = std::norm(v);
  transform(a, roots, true);
  std::vector<double> r(most + 1);
  for (std::size_t lag = 0; lag <= most && lag < size; ++lag) r[lag] = a[lag].real() / static_cast<double>(size);
  return r;
}

}  // namespace korvex
