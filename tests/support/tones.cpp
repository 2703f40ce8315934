/*
 * Synthesises a fixed set of 8-bit test sounds and finds, by exhaustive search, how good a loop
 * seam a sound allows. Signals are computed as doubles, then scaled to unsigned bytes around 128,
 * and the measuring functions take that 128 off again. A seam is judged by the kWindow samples
 * before the loop's start against those before its end: seam_error_of does this for one loop,
 * best_seam for many, with running sums that give the same ratio.
 */
#include "support/tones.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>


namespace korvex::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<std::uint8_t> quantised(const std::vector<double>& values) {
  double peak = 0;
  for (const double v : values) peak = std::max(peak, std::abs(v));
  std::vector<std::uint8_t> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Scales the largest peak to 110, so the bytes lie between 18 and 238. A silent signal divides
    // by 1 and becomes 128 throughout.
    const double v = 128 + 110 * values[i] / (peak > 0 ? peak : 1);
    out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  }
  return out;
}

std::vector<double> made(std::size_t n, const std::function<double(double)>& at) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = at(static_cast<double>(i));
  return v;
}

// A band-limited saw of `f` Hz at `rate` from its phase.
double saw(double phase, double f, int rate) {
  double sum = 0;
  // Harmonics stop below half the rate, and at the 39th at the latest: 187.5 Hz at 12000 gives 31,
  // since the 32nd falls on 6000 exactly.
  for (int k = 1; k * f < rate / 2.0 && k < 40; ++k) sum += std::sin(k * phase) / k;
  return sum;
}

// Harmonics of `f` weighted by formants at `f1` and `f2` (a vowel).
double vowel(double phase, double f, double f1, double f2) {
  double sum = 0;
  // Nothing stops at half the rate here, so 29 * f must stay below it: for 220.9 Hz that is 6406
  // Hz, under the 8000 of a 16 kHz tone.
  for (int k = 1; k < 30; ++k) {
    const double h = k * f;
    const double weight = std::exp(-std::pow((h - f1) / 120, 2)) + 0.6 * std::exp(-std::pow((h - f2) / 180, 2)) + 0.02;
    sum += weight * std::sin(k * phase);
  }
  return sum;
}

}  // namespace

std::vector<TestTone> test_tones() {
  std::vector<TestTone> tones;
  // One generator serves the noisy tones in turn, so adding, removing or lengthening one of them
  // changes the noise of those after it.
  std::mt19937 random(11);
  std::normal_distribution<double> gauss(0, 1);
  const auto add = [&](std::string name, int rate, std::size_t n, const std::function<double(double)>& at,
                       bool steady = true) {
    tones.push_back({std::move(name), rate, quantised(made(n, at)), steady});
  };
  add("vowel a, 16 kHz", 16000, 8000, [](double i) { return vowel(2 * kPi * 130.0 * i / 16000, 130.0, 800, 1200); });
  {
    // Karplus-Strong: a burst of noise through a delay line that averages.
    const int rate = 22050;
    const std::size_t n = 9000, delay = 100;
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Both samples read lie behind i, so they are final. Averaging those 100 and 99 back gives a
      // period of about 99.5 samples, near 222 Hz.
      v[i] = i < delay ? gauss(random) : 0.996 * 0.5 * (v[i - delay] + v[i - delay + 1]);
    }
    tones.push_back({"pluck, 22.05 kHz", rate, quantised(v), true});
  }
  add("bass 41 Hz, 44.1 kHz", 44100, 14000, [](double i) { return saw(2 * kPi * 41.2 * i / 44100, 41.2, 44100); });
  add("bass 55 Hz, 11.025 kHz", 11025, 6000,
      [](double i) { return saw(2 * kPi * 55 * i / 11025, 55, 11025) + 0.5 * std::sin(2 * kPi * 27.5 * i / 11025); });
  {
    std::vector<double> v(9000);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double t = static_cast<double>(i) / 22050;
      // The saws are 1.3 Hz apart and beat once in 0.77 s, longer than the 0.41 s of the tone, so
      // no loop can hold a whole beat.
      v[i] = saw(2 * kPi * 220 * t, 220, 22050) + saw(2 * kPi * 221.3 * t, 221.3, 22050) + 0.15 * gauss(random);
    }
    tones.push_back({"pad of detuned saws and noise, 22.05 kHz", 22050, quantised(v), true});
  }
  add("FM bell, 32 kHz", 32000, 12000, [](double i) {
    const double t = i / 32000;
    return std::exp(-t * 1.5) * std::sin(2 * kPi * 440 * t + 2.0 * std::exp(-t * 3) * std::sin(2 * kPi * 616 * t));
  });
  add("beating partials, 22.05 kHz", 22050, 9000, [](double i) {
    const double t = i / 22050;
    return std::sin(2 * kPi * 441 * t) + 0.8 * std::sin(2 * kPi * 443.5 * t);
  });
  add("organ, 8 kHz", 8000, 5000, [](double i) {
    const double p = 2 * kPi * 196 * i / 8000;
    return std::sin(p) + 0.5 * std::sin(2 * p) + 0.3 * std::sin(3 * p) + 0.2 * std::sin(4 * p) + 0.1 * std::sin(6 * p);
  });
  {
    // Vibrato: the phase is the sum of a frequency that swings 5.5 times a second.
    std::vector<double> v(12000);
    double phase = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double t = static_cast<double>(i) / 44100;
      phase += 2 * kPi * 587.0 * (1 + 0.006 * std::sin(2 * kPi * 5.5 * t)) / 44100;
      v[i] = std::sin(phase) + 0.2 * std::sin(2 * phase) + 0.02 * gauss(random);
    }
    tones.push_back({"flute with vibrato, 44.1 kHz", 44100, quantised(v), true});
  }
  {
    std::vector<double> v(9000);
    double phase = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double t = static_cast<double>(i) / 22050;
      phase += 2 * kPi * 293.7 * (1 + 0.004 * std::sin(2 * kPi * 6 * t)) / 22050;
      // The harmonic limit comes from the centre pitch: 37 harmonics, the highest near 10910 Hz at
      // the top of the swing, still under 11025.
      v[i] = saw(phase, 293.7, 22050);
    }
    tones.push_back({"strings with vibrato, 22.05 kHz", 22050, quantised(v), true});
  }
  add("choir, 16 kHz", 16000, 9000, [](double i) {
    double sum = 0;
    for (const double f : {220.0, 220.9, 219.4}) sum += vowel(2 * kPi * f * i / 16000, f, 600, 1000);
    return sum;
  });
  // The period is exactly 32 samples, so a loop whose length is a multiple of 32 joins without
  // error.
  add("sine, 8 kHz", 8000, 4000, [](double i) { return std::sin(2 * kPi * 250 * i / 8000); });
  add("saw, 12 kHz", 12000, 5000, [](double i) { return saw(2 * kPi * 187.5 * i / 12000, 187.5, 12000); });
  add("kick, 22.05 kHz", 22050, 6000, [](double i) {
    const double t = i / 22050;
    // The phase is the integral of 45 + 90 * exp(-30t) Hz, a pitch that drops from 135 towards 45.
    return std::exp(-t * 25) * std::sin(2 * kPi * (45 * t + 90 * (1 - std::exp(-t * 30)) / 30));
  }, false);
  {
    // A kick as sox makes one: a sine swept down from 150 to 40 Hz over 0.3 s,
    // faded out over its last 0.28 s (a quarter of a sine).
    std::vector<double> v(6615);
    double phase = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double t = static_cast<double>(i) / 22050;
      phase += 2 * kPi * (150 - 110 * t / 0.3) / 22050;
      const double fade = t < 0.02 ? 1 : std::cos(0.5 * kPi * (t - 0.02) / 0.28);
      v[i] = fade * std::sin(phase);
    }
    tones.push_back({"swept kick, faded out, 22.05 kHz", 22050, quantised(v), false});
  }
  {
    std::vector<double> v(6000);
    for (double& x : v) x = gauss(random);
    tones.push_back({"white noise, 22.05 kHz", 22050, quantised(v), false});
  }
  // After about 3800 samples the bytes are all 128. Silence has a seam error of 0, so best_seam
  // passes over loops there only when `quietest` is above 0.
  add("a tone that decays to silence, 22.05 kHz", 22050, 8000,
      [](double i) { return std::exp(-i / 700) * std::sin(2 * kPi * 330 * i / 22050); }, false);
  return tones;
}

double seam_error_of(const std::vector<std::uint8_t>& pcm, std::size_t start, std::size_t end) {
  double difference = 0, energy = 0;
  // The result runs from 0 for equal windows to 2 when one is the other upside down. Near the
  // beginning the window shrinks to `start` samples; with none, or with silence, the result is 0.
  // `end` must lie between `start` and the size of `pcm`.
  for (std::size_t k = 1; k <= std::min(kWindow, start); ++k) {
    const double a = pcm[start - k] - 128.0, b = pcm[end - k] - 128.0;
    difference += (a - b) * (a - b);
    energy += a * a + b * b;
  }
  return energy > 0 ? difference / energy : 0;
}

double loudest_rms(const std::vector<std::uint8_t>& pcm) {
  const std::size_t n = pcm.size();
  if (n < 64) return rms(pcm, 0, n);
  // Blocks overlap by half: 8000 samples give blocks of 500, 250 apart. With 64 samples or more
  // the smallest block still fits, so at least one is measured.
  const std::size_t block = std::clamp<std::size_t>(n / 16, 64, 2048);
  double most = 0;
  for (std::size_t at = 0; at + block <= n; at += block / 2) most = std::max(most, rms(pcm, at, at + block));
  return most;
}

double rms(const std::vector<std::uint8_t>& pcm, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += (pcm[i] - 128.0) * (pcm[i] - 128.0);
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

Reference best_seam(const std::vector<std::uint8_t>& pcm, std::size_t shortest, double quietest) {
  const std::size_t n = pcm.size(), w = kWindow;
  std::vector<double> x(n), energy(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = pcm[i] - 128.0;
    // energy[b] - energy[a] is then the sum of squares from a up to, not including, b.
    energy[i + 1] = energy[i] + x[i] * x[i];
  }
  const double loudest = loudest_rms(pcm) * loudest_rms(pcm);
  Reference best;
  std::vector<double> product(n);
  for (std::size_t length = std::max<std::size_t>(shortest, 1); length + w <= n; ++length) {
    // cross(s) = sum of x[s-k] x[s+length-k], k = 1..w, kept as a running sum.
    for (std::size_t i = 0; i + length < n; ++i) product[i] = x[i] * x[i + length];
    double cross = 0;
    for (std::size_t i = 0; i < w; ++i) cross += product[i];
    for (std::size_t start = w; start + length <= n; ++start) {
      // Must come before the level test below: a skipped start still has to move the window, or
      // the sum would be off for the rest of this length.
      if (start > w) cross += product[start - 1] - product[start - 1 - w];
      const std::size_t end = start + length;
      const double level = (energy[end] - energy[start]) / static_cast<double>(length);
      if (level < quietest * quietest * loudest) continue;
      const double total = energy[start] - energy[start - w] + energy[end] - energy[end - w];
      // total - 2 * cross is the sum of the squared differences, the numerator that seam_error_of
      // adds up sample by sample.
      const double error = total > 0 ? std::max(0.0, (total - 2 * cross) / total) : 0;
      // Strictly less: among equal errors the shortest length wins, then the earliest start.
      if (!best.found || error < best.error) best = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), error, true};
    }
  }
  return best;
}

}  // namespace korvex::test
