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
// `roots` may be those of a transform `step` times as long.
void transform(std::vector<Complex>& a, const std::vector<Complex>& roots, std::size_t step, bool inverse) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // (Complex products written out: no checks for infinities, which the
  // values here never hold.)
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const std::size_t stride = n / length * step, half = length / 2;
    for (std::size_t i = 0; i < n; i += length) {
      Complex* low = a.data() + i;
      Complex* high = low + half;
      for (std::size_t k = 0; k < half; ++k) {
        const double wr = roots[k * stride].real(), wi = inverse ? -roots[k * stride].imag() : roots[k * stride].imag();
        const double hr = high[k].real(), hi = high[k].imag();
        const double vr = hr * wr - hi * wi, vi = hr * wi + hi * wr;
        const double ur = low[k].real(), ui = low[k].imag();
        low[k] = Complex(ur + vr, ui + vi);
        high[k] = Complex(ur - vr, ui - vi);
      }
    }
  }
}

}  // namespace

// The values are real: they are transformed as a sequence of half as many
// complex values (the even ones real, the odd ones imaginary), and the
// power spectrum, real and even, back the same way.
std::vector<double> autocorrelation(std::span<const double> x, std::size_t most) {
  std::size_t size = 4;
  while (size < 2 * x.size()) size <<= 1;
  const std::size_t half = size / 2;
  std::vector<Complex> a(half);
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i % 2 == 0) {
      a[i / 2].real(x[i]);
    } else {
      a[i / 2].imag(x[i]);
    }
  }
  const auto roots = unit_roots(size);
  transform(a, roots, 2, false);
  // The power at frequencies 0..half; the spectrum of the even values is
  // (Z[k] + conj Z[-k]) / 2, of the odd ones (Z[k] - conj Z[-k]) / 2i.
  std::vector<double> power(half + 1);
  for (std::size_t k = 0; k <= half; ++k) {
    const Complex z = a[k % half], mirror = std::conj(a[(half - k) % half]);
    const Complex even = 0.5 * (z + mirror);
    const Complex d = 0.5 * (z - mirror);
    const Complex odd(d.imag(), -d.real());
    const Complex w = k < half ? roots[k] : Complex(-1, 0);
    const double re = even.real() + w.real() * odd.real() - w.imag() * odd.imag();
    const double im = even.imag() + w.real() * odd.imag() + w.imag() * odd.real();
    power[k] = re * re + im * im;
  }
  // Back: the even lags from P[k] + P[k + half], the odd ones from
  // (P[k] - P[k + half]) / w^k, where P[k + half] = P[half - k].
  for (std::size_t k = 0; k < half; ++k) {
    const double sum = power[k] + power[half - k];
    const double difference = power[k] - power[half - k];
    const Complex odd = difference * std::conj(roots[k]);
    a[k] = Complex(sum - odd.imag(), odd.real());
  }
  transform(a, roots, 2, true);
  std::vector<double> r(most + 1);
  for (std::size_t lag = 0; lag <= most && lag < size; ++lag) {
    const Complex v = a[lag / 2];
    r[lag] = (lag % 2 == 0 ? v.real() : v.imag()) / static_cast<double>(size);
  }
  return r;
}

}  // namespace korvex
