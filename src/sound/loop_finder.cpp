#include "sound/loop_finder.h"

#include <algorithm>

#include "sound/arithmetic.h"
#include "sound/autocorrelation.h"

namespace korvex {
namespace {

// A seam window quieter than this RMS (in 8-bit levels) is near-silence:
// what it holds is the rounding of the 8-bit step, and no seam.
constexpr double kSilentSeam = 2.0;
// A loop quieter than this RMS is near-silence.
constexpr double kSilentLoop = 3.0;
// A seam window this far below the loop's own level lies in a gap.
constexpr double kSeamBelowLoop = 0.3;
// A stretch inside the loop this far below its level is a gap (an onset
// or a burst lies between).
constexpr double kGapInLoop = 0.1;
// The most a steady part's level changes (dB) between the halves of the
// loop, or of the kSustainPeriods periods up to its end where the loop is
// shorter: an onset or a decay inside it changes it more.
constexpr double kMostChangeRatio = 1.5849;  // 2 dB in energy
constexpr double kSustainPeriods = 4;
// The fastest average fall (dB per second) from a tone's loudest stretch
// to its end that a sustained tone has: a drum or a hit falls faster. A
// clearly pitched tone (a struck string, whose every period repeats the
// last) may fall faster and still ring on.
constexpr double kMostDecay = 75.0;
constexpr double kMostPitchedDecay = 150.0;
constexpr double kRinging = 0.9;
// A one-shot falls by 20 dB or more from its loudest stretch to its end.
constexpr double kOneShotLevel = 0.1;
constexpr double kNearLoudest = 0.7;  // -3 dB
// How far the period may move between a loop's two ends (vibrato moves it
// by less than a hundredth; a swept drum by more).
constexpr double kPitchDrift = 0.02;
constexpr std::size_t kMostMoving = 4;
// The fewest samples a period is read from.
constexpr std::size_t kShortestStretch = 32;
// Seams alike: the longer loop wins. A seam this good (-50 dB) is alike
// to any better one.
constexpr double kAlike = 1.05;
constexpr double kInaudible = 1e-5;
// A loop is offered before shorter ones only where no loop of at least
// 0.9 of its length has a seam better by more than this.
constexpr double kNearBest = 1.2;
constexpr double kLongerLength = 0.9;
// Tones shorter than this may start a loop before kSeamWindow samples,
// judged on the samples there are.
constexpr std::size_t kShortTone = 512;
// The longest tone that may be a single cycle of a wave.
constexpr std::size_t kSingleCycleLongest = 4096;
// The products of samples the search may take for one tone (its time).
constexpr double kSearchBudget = 4e6;
// Starts looked at together in the search.
constexpr std::size_t kStartBlock = 64;
// The rate of a tone that gives none.
constexpr std::uint32_t kRateUnknown = 16000;

double round_down(double x) {
  const auto t = static_cast<double>(static_cast<long long>(x));
  return t > x ? t - 1 : t;
}
double round_up(double x) { return -round_down(-x); }
double magnitude(double x) { return x < 0 ? -x : x; }

// A period is clear where the tone correlates with itself one period on by
// at least this much.
constexpr double kClearPeriod = 0.5;

// Where a tone has no loop of a seam within kWorstSeamError, the best one
// whose seam is within this (-6 dB) is offered: a sustained tone played on
// with a bump at its seam rather than cut short.
constexpr double kRoughestSeamError = 0.25;
constexpr double kClearPitch = 0.7;
constexpr double kFaintPitchSeamError = 0.01;  // -20 dB
// The highest pitch (Hz) of a tone's period: above the piano's highest.
// A shorter period is the ripple of noise, unless the tone repeats it
// clearly (a high sample recorded at a low rate) and it spans at least
// kShortestPeriod samples.
constexpr double kHighestPitch = 5000;
constexpr double kClearHighPitch = 0.8;
constexpr double kShortestPeriod = 4;

// A tone's values about the midpoint, with the running sums that give the
// energy of any stretch at once.
class Tone {
 public:
  explicit Tone(std::span<const std::uint8_t> pcm)
      : x_(pcm.size()), levels_(pcm.size()), energy_(pcm.size() + 1), sums_(pcm.size() + 1) {
    // (At most kLoopFinderWindow samples of at most 128 squared: the sums
    // fit 32 bits.)
    for (std::size_t i = 0; i < pcm.size(); ++i) {
      levels_[i] = static_cast<std::int32_t>(pcm[i]) - 128;
      x_[i] = levels_[i];
      sums_[i + 1] = sums_[i] + levels_[i] * levels_[i];
      energy_[i + 1] = static_cast<double>(sums_[i + 1]);
    }
  }
  std::size_t size() const { return x_.size(); }
  const std::vector<double>& values() const { return x_; }
  // The same as whole levels, and their energies from the first sample:
  // the search sums them exactly, in integers.
  const std::vector<std::int32_t>& levels() const { return levels_; }
  const std::vector<std::int32_t>& sums() const { return sums_; }
  // The energy of the values from..to.
  double energy(std::size_t from, std::size_t to) const { return energy_[to] - energy_[from]; }
  // Their RMS.
  double rms(std::size_t from, std::size_t to) const {
    return to > from ? square_root(energy(from, to) / static_cast<double>(to - from)) : 0;
  }

  // The seam error of a loop start..end over the samples before each point
  // (at most kSeamWindow).
  double error(std::size_t start, std::size_t end) const {
    const std::size_t window = std::min(kSeamWindow, start);
    double cross = 0;
    for (std::size_t k = 1; k <= window; ++k) cross += x_[start - k] * x_[end - k];
    const double total = energy(start - window, start) + energy(end - window, end);
    if (total <= 0) return 0;
    return std::max(0.0, (total - 2 * cross) / total);
  }

 private:
  std::vector<double> x_;
  std::vector<std::int32_t> levels_;
  std::vector<double> energy_;
  std::vector<std::int32_t> sums_;
};

// The RMS of the loudest stretch of the tone, against which a loop's level
// is judged.
double loudest(const Tone& tone) {
  const std::size_t n = tone.size();
  if (n < 64) return tone.rms(0, n);
  const std::size_t block = std::clamp<std::size_t>(n / 16, 64, 2048);
  double most = 0;
  for (std::size_t at = 0; at + block <= n; at += block / 2) most = std::max(most, tone.rms(at, at + block));
  return most;
}

// The period in samples of `pcm` from its autocorrelation (its first clear
// peak, interpolated between samples; the peak of as many periods as the
// curve holds gives it finer); 0 when there is none.
double period_of(std::span<const std::uint8_t> part, double* clarity = nullptr) {
  const std::size_t length = part.size();
  if (length < 16) return 0;
  double mean = 0;
  for (const std::uint8_t v : part) mean += v;
  mean /= static_cast<double>(length);
  std::vector<double> x(length);
  for (std::size_t i = 0; i < length; ++i) x[i] = part[i] - mean;
  const std::size_t most = length / 2;
  std::vector<double> r = autocorrelation(x, most);
  for (std::size_t lag = 0; lag <= most; ++lag) r[lag] /= static_cast<double>(length - lag);
  if (r[0] <= 0) return 0;
  double highest = 0;
  std::size_t past_zero = 1;
  while (past_zero < most && r[past_zero] > 0) ++past_zero;
  for (std::size_t lag = past_zero; lag < most; ++lag) highest = std::max(highest, r[lag]);
  if (clarity) *clarity = highest / r[0];
  if (highest < kClearPeriod * r[0]) return 0;
  const auto peak_at = [&](std::size_t lag) {
    const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
    const double bend = a - 2 * b + c;
    const double shift = bend < 0 ? 0.5 * (a - c) / bend : 0;
    return static_cast<double>(lag) + std::clamp(shift, -0.5, 0.5);
  };
  for (std::size_t lag = std::max<std::size_t>(past_zero, 2); lag < most; ++lag) {
    if (r[lag] >= 0.9 * highest && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      const double first = peak_at(lag);
      const auto periods = static_cast<std::size_t>(0.9 * static_cast<double>(most) / first);
      if (periods < 2) return first;
      const double around = first * static_cast<double>(periods);
      const auto from = static_cast<std::size_t>(std::max(2.0, around - first / 4));
      const auto to = std::min(most - 1, static_cast<std::size_t>(around + first / 4));
      std::size_t best = from;
      for (std::size_t k = from; k <= to; ++k) {
        if (r[k] > r[best]) best = k;
      }
      if (best <= from || best >= to || r[best] < 0.5 * highest) return first;
      return peak_at(best) / static_cast<double>(periods);
    }
  }
  return 0;
}

// The period of a tone too short to hold two of its periods: the shift (a
// third of the tone at least) that gives the best seam at any start from
// kShortestStart, judged on the samples before the start, as a cycle
// between a few samples of lead and what follows its loop does; 0 where no
// seam is within kWorstSeamError.
constexpr std::size_t kShortestStart = 3;
double short_period(const Tone& tone, double& clarity) {
  const std::size_t n = tone.size();
  // About the tone's mean: a constant agrees with itself under any shift.
  double mean = 0;
  for (const double v : tone.values()) mean += v;
  mean /= static_cast<double>(n);
  std::vector<double> x(tone.values());
  for (double& v : x) v -= mean;
  double best = kWorstSeamError;
  std::size_t best_lag = 0;
  for (std::size_t lag = n / 3; lag + kShortestStart <= n; ++lag) {
    for (std::size_t start = kShortestStart; start + lag <= n; ++start) {
      const std::size_t window = std::min(start, kSeamWindow);
      double cross = 0, total = 0;
      for (std::size_t k = 1; k <= window; ++k) {
        const double a = x[start - k], b = x[start + lag - k];
        cross += a * b;
        total += a * a + b * b;
      }
      if (total < 2.0 * static_cast<double>(window) * kSilentSeam * kSilentSeam) continue;
      const double d = (total - 2 * cross) / total;
      // Of seams alike, the longer.
      if (d <= std::max(best, kInaudible)) {
        best = std::min(best, d);
        best_lag = lag;
      }
    }
  }
  if (best_lag == 0) return 0;
  clarity = 1 - best;
  return static_cast<double>(best_lag);
}

// The tone's period, read at its end, where a loop goes: over its last
// 4096 samples, or over shorter stretches of its end where those mix an
// attack with the sustain and show no clear period; where its end is
// silence, over the 4096 around its loudest stretch.
double tone_period(const Tone& tone, std::span<const std::uint8_t> pcm, double& clarity, bool& short_tone) {
  const std::size_t n = pcm.size();
  double found = 0, found_clarity = 0;
  clarity = 0;
  for (std::size_t length = std::min<std::size_t>(n, 4096);; length /= 4) {
    double c = 0;
    const double p = period_of(pcm.subspan(n - length), &c);
    if (p > 0 && c >= kClearPitch) {
      clarity = c;
      return p;
    }
    if (p > 0 && c > found_clarity) {
      found = p;
      found_clarity = c;
    }
    clarity = std::max(clarity, c);
    if (length / 4 < 256) break;
  }
  if (found > 0) {
    clarity = found_clarity;
    return found;
  }
  if (n < kShortTone) {
    const double p = short_period(tone, clarity);
    short_tone = p > 0;
    if (short_tone) return p;
  }
  const std::size_t length = std::min<std::size_t>(n, 4096);
  if (length == n) return 0;
  std::size_t loudest_at = 0;
  double most = -1;
  for (std::size_t at = 0; at + length <= n; at += length / 4) {
    const double e = tone.energy(at, at + length);
    if (e > most) {
      most = e;
      loudest_at = at;
    }
  }
  return period_of(pcm.subspan(loudest_at, length), &clarity);
}

// Whether any start from..to (each with a whole seam window before it)
// may come near `ratio`, the best cross / total so far: in single
// precision, all the starts at once, by a margin far above its rounding, so
// that no start that ties or betters it is missed. `late` is the energy
// sums one loop on.
bool any_near(const std::int32_t* sums, const std::int32_t* late, const std::int32_t* cross, std::size_t from,
              std::size_t to, double ratio) {
  const float least = static_cast<float>(ratio) - 1e-5F;
  std::int32_t near = 0;
  for (std::size_t s = from; s < to; ++s) {
    const auto total = static_cast<float>(sums[s] - sums[s - kSeamWindow] + late[s] - late[s - kSeamWindow]);
    const float gap = static_cast<float>(cross[s] - cross[s - kSeamWindow]) - least * total;
    near |= gap >= 0 ? -1 : 0;
  }
  return near != 0;
}

struct Candidate {
  std::size_t start, end;
  double error;
  std::size_t periods;
};

// The best steady seam of every length near a whole number of periods: for each
// number of periods, every length within the period's uncertainty, at
// every start. Numbers of periods are thinned (more apart the longer) where
// taking every one would pass the budget.
template <typename Steady>
std::vector<Candidate> search(const Tone& tone, double period, std::size_t first_start, const Steady& steady) {
  const std::size_t n = tone.size();
  if (first_start >= n) return {};
  // (A period estimated a little long must not hide the longest loop.)
  const auto most_periods = static_cast<std::size_t>(static_cast<double>(n - first_start) / period + 0.5);
  const auto lags_of = [&](std::size_t m, double p) {
    const double centre = static_cast<double>(m) * p;
    // The first estimate may be off by a hundredth; the period followed
    // from the seams found is finer.
    const double slack = 2 + round_up(0.001 * centre + (m == 1 ? 0.01 * p : 0));
    const auto from = static_cast<std::size_t>(std::max(1.0, round_down(centre - slack)));
    const auto to = std::min(n - first_start, static_cast<std::size_t>(round_up(centre + slack)));
    return std::pair<std::size_t, std::size_t>{from, to};
  };
  const auto cost_of = [&](double growth) {
    double cost = 0;
    for (std::size_t m = 1; m <= most_periods; m = std::max(m + 1, static_cast<std::size_t>(round_up(m * growth)))) {
      const auto [from, to] = lags_of(m, period);
      for (std::size_t lag = from; lag <= to; ++lag) cost += static_cast<double>(n - lag);
    }
    return cost;
  };
  double growth = 1;
  while (growth < 4 && cost_of(growth) > kSearchBudget) growth = growth == 1 ? 1.02 : 1 + (growth - 1) * 1.5;
  std::vector<Candidate> found;
  double tracked = period;
  const auto& level = tone.levels();
  const auto& sums = tone.sums();
  std::vector<std::int32_t> cross(n + 1);
  for (std::size_t m = 1; m <= most_periods; m = std::max(m + 1, static_cast<std::size_t>(round_up(m * growth)))) {
    const auto [from, to] = lags_of(m, tracked);
    const double centre = static_cast<double>(m) * tracked;
    // The best seam of these lengths: the greatest cross / total, kept as
    // the pair (best_cross, best_total) so that no division is made; the
    // sums are whole, so the comparison is exact.
    std::int64_t best_cross = -1, best_total = 1;
    std::size_t best_start = 0, best_lag = 0;
    for (std::size_t lag = from; lag <= to; ++lag) {
      const std::size_t last_start = n - lag;
      if (last_start < first_start) continue;
      // cross[i]: the sum of x[k] x[k + lag] for k below i.
      cross[0] = 0;
      const std::int32_t* ahead_of = level.data() + lag;
      for (std::size_t i = 0; i < last_start; ++i) cross[i + 1] = cross[i] + level[i] * ahead_of[i];
      for (std::size_t block = first_start; block <= last_start; block += kStartBlock) {
        const std::size_t block_end = std::min(last_start + 1, block + kStartBlock);
        // Most blocks hold no start that comes near the best so far: they
        // are passed over on a quick look at all their starts at once (by
        // a margin, so that no start that ties or betters it is missed).
        if (block >= kSeamWindow && best_cross >= 0 &&
            !any_near(sums.data(), sums.data() + lag, cross.data(), block, block_end,
                      static_cast<double>(best_cross) / static_cast<double>(best_total))) {
          continue;
        }
        for (std::size_t s = block; s < block_end; ++s) {
          const std::size_t from_k = s > kSeamWindow ? s - kSeamWindow : 0;
          const std::int64_t total = sums[s] - sums[from_k] + sums[s + lag] - sums[from_k + lag];
          const std::int64_t c = cross[s] - cross[from_k];
          // Of seams alike to the last bit (flat stretches of a square), the
          // length nearest a whole number of periods.
          const std::int64_t ahead = c * best_total - best_cross * total;
          if (ahead < 0) continue;
          const bool better =
              ahead > 0 || (lag != best_lag && magnitude(static_cast<double>(lag) - centre) <
                                                   magnitude(static_cast<double>(best_lag) - centre));
          // A seam in near-silence is none.
          if (better && total >= static_cast<std::int64_t>(2 * (s - from_k) * kSilentSeam * kSilentSeam) &&
              steady(Candidate{s, s + lag, 0, m})) {
            best_cross = c;
            best_total = total;
            best_start = s;
            best_lag = lag;
          }
        }
      }
    }
    if (best_cross < 0) continue;
    // Judged again in the order the reported figure is summed.
    const Candidate best{best_start, best_start + best_lag, tone.error(best_start, best_start + best_lag), m};
    if (best.error <= kRoughestSeamError) found.push_back(best);
    // The period followed along the tone: a good seam of m periods gives
    // it finer than the first estimate.
    if (best.error <= kWorstSeamError) {
      const double measured = static_cast<double>(best_lag) / static_cast<double>(m);
      if (magnitude(measured - tracked) < 0.02 * tracked) tracked = measured;
    }
  }
  return found;
}

// Whether a loop's content is a steady part of the tone: loud enough, no
// gap at its seam or inside it, its level changing no faster than a
// sustain's.
bool steady(const Tone& tone, const Candidate& c, double period) {
  // Mean squares throughout, compared without roots or logarithms: this is
  // asked of many starts.
  const std::size_t length = c.end - c.start;
  const double power = tone.energy(c.start, c.end) / static_cast<double>(length);
  if (power < kSilentLoop * kSilentLoop) return false;
  // (A window shorter than a period holds a part of the wave, whatever its
  // level.)
  const std::size_t window = std::min(kSeamWindow, c.start);
  const double seam_floor = kSeamBelowLoop * kSeamBelowLoop * power * static_cast<double>(window);
  if (static_cast<double>(window) >= period &&
      (tone.energy(c.start - window, c.start) < seam_floor || tone.energy(c.end - window, c.end) < seam_floor)) {
    return false;
  }
  const std::size_t span = std::min(c.end, std::max(length, static_cast<std::size_t>(kSustainPeriods * period)));
  // (Halves shorter than a period hold parts of the wave, not its level.)
  const std::size_t half = span / 2;
  if (half >= 2 && static_cast<double>(half) >= period) {
    const double before = tone.energy(c.end - span, c.end - span + half);
    const double after = tone.energy(c.end - half, c.end);
    if (before > kMostChangeRatio * after || after > kMostChangeRatio * before) return false;
  }
  const auto blocks = std::clamp<std::size_t>(static_cast<std::size_t>(static_cast<double>(length) / std::max(period, 1.0)), 1, 16);
  for (std::size_t b = 0; b < blocks && blocks > 1; ++b) {
    const std::size_t from = c.start + b * length / blocks, to = c.start + (b + 1) * length / blocks;
    if (tone.energy(from, to) < kGapInLoop * kGapInLoop * power * static_cast<double>(to - from)) return false;
  }
  return true;
}

// A one-shot: the tone falls from its loudest stretch to its end by 20 dB
// (kOneShotLevel) or more, at kMostDecay dB per second or faster on average
// (a drum, a hit, a pluck cut short), where a sustained tone holds its
// level or decays slowly and a released one fell only after a sustain.
bool one_shot(const Tone& tone, std::span<const std::uint8_t> pcm, double rate, double clarity) {
  // Up to the end of its sound: silence after it is no decay.
  std::size_t n = tone.size();
  while (n > 0 && magnitude(tone.values()[n - 1]) <= 1) --n;
  if (n < 64) return false;
  const std::size_t block = std::clamp<std::size_t>(n / 16, 64, 2048);
  double most = 0;
  for (std::size_t at = 0; at + block <= n; at += block / 2) most = std::max(most, tone.rms(at, at + block));
  // From the first stretch near the loudest: a sustained tone holds it a
  // while before it falls, a hit only at its attack.
  std::size_t at_most = 0;
  while (tone.rms(at_most, at_most + block) < kNearLoudest * most) at_most += block / 2;
  const double last = tone.rms(n - block, n);
  if (last >= most * kOneShotLevel) return false;
  const double fall = last > 0 ? level_db(most / last) : 120.0;
  const double seconds = static_cast<double>(n - block - at_most) / rate;
  if (seconds <= 0) return true;
  const double speed = fall / seconds;
  if (speed < kMostDecay) return false;
  if (clarity < kRinging || speed >= kMostPitchedDecay) return true;
  // A ringing tone holds its pitch from its loudest stretch to its end,
  // where a passing sound's moves.
  const std::size_t length = std::min<std::size_t>(n / 2, 2048);
  const double first = period_of(pcm.subspan(at_most, length));
  const double end = period_of(pcm.subspan(n - length, length));
  return first == 0 || end == 0 || end > first * (1 + kPitchDrift) || end < first * (1 - kPitchDrift);
}

// One cycle of a wave: the whole tone loops where its wrap (from its last
// sample to its first) is as smooth as its own steps, or as the steps
// beside it, and its level holds across it.
bool single_cycle(const Tone& tone) {
  const std::size_t n = tone.size();
  if (n < 2 || n > kSingleCycleLongest || tone.rms(0, n) < kSilentLoop) return false;
  const auto& x = tone.values();
  double steepest = 0;
  for (std::size_t i = 1; i < n; ++i) steepest = std::max(steepest, magnitude(x[i] - x[i - 1]));
  double low = x[0], high = x[0];
  for (const double v : x) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // A ramp (a saw) wraps from one extreme to the other.
  if (high - low < 2 * kSilentLoop) return false;  // a constant is no wave
  const double near = 0.1 * (high - low);
  const bool ramp = (x[n - 1] - low <= near && high - x[0] <= near) || (high - x[n - 1] <= near && x[0] - low <= near);
  // (Or the steepest part of a bright wave lies across the wrap: as steep
  // as twice the steps beside it.)
  const double beside = n > 2 ? std::max(magnitude(x[1] - x[0]), magnitude(x[n - 1] - x[n - 2])) : steepest;
  const double wrap = magnitude(x[0] - x[n - 1]);
  if (!ramp && wrap > 1.5 * steepest + 1 && wrap > 2 * beside + 1) return false;
  // A cycle does not end in silence: a sound cut short does.
  std::size_t silent = 0;
  while (silent < n && magnitude(x[n - 1 - silent]) <= 1) ++silent;
  if (silent >= std::max<std::size_t>(2, n / 32)) return false;
  // A cycle crosses its midline a few times; noise crosses it all along.
  const double mean = [&] {
    double sum = 0;
    for (const double v : x) sum += v;
    return sum / static_cast<double>(n);
  }();
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < n; ++i) crossings += (x[i - 1] < mean) != (x[i] < mean);
  if (crossings > std::min(std::max<std::size_t>(32, n / 16), std::max<std::size_t>(2, n / 4))) return false;
  if (n < 8) return true;
  const double first = tone.energy(0, n / 2), second = tone.energy(n / 2, n);
  return first > 0 && second > 0 && first < 20 * second && second < 20 * first;
}

}  // namespace

double seam_error_db(double error) { return 10.0 * natural_log(std::max(error, 1e-12)) / natural_log(10.0); }

double level_db(double level) { return 20.0 * natural_log(std::max(level, 1e-6)) / natural_log(10.0); }

std::vector<LoopSuggestion> suggest_loops(std::span<const std::uint8_t> tail, std::uint32_t rate, std::uint32_t offset,
                                          std::size_t count) {
  if (tail.size() > kLoopFinderWindow) {
    offset += static_cast<std::uint32_t>(tail.size() - kLoopFinderWindow);
    tail = tail.subspan(tail.size() - kLoopFinderWindow);
  }
  const std::size_t n = tail.size();
  if (n < kLoopFinderShortest || count == 0) return {};
  const double hz = rate > 0 ? rate : kRateUnknown;
  const Tone tone(tail);
  const double loud = loudest(tone);
  if (loud < kSilentLoop) return {};
  double clarity = 0;
  bool short_tone = false;
  double period = tone_period(tone, tail, clarity, short_tone);
  // A period shorter than the highest pitch of an instrument is the
  // ripple of noise.
  if (period > 0 && hz / period > kHighestPitch && (clarity < kClearHighPitch || period < kShortestPeriod)) period = 0;
  std::vector<Candidate> passed;
  if (period >= 1 && !one_shot(tone, tail, hz, clarity)) {
    const auto shortest_window = static_cast<std::size_t>(std::clamp(round_up(period), 4.0, double{kSeamWindow}));
    // A short tone may start its loop nearer its first sample, down to
    // where a loop of one period still fits.
    // (Down to kShortestStart where the tone is too short to hold two
    // periods and a window of one.)
    const bool two_fit = static_cast<double>(n) >= 2 * period + static_cast<double>(shortest_window);
    const std::size_t first_start = n >= kShortTone ? kSeamWindow : two_fit ? shortest_window : kShortestStart;
    passed = search(tone, period, first_start, [&](const Candidate& c) { return steady(tone, c, period); });
  }
  // Rough seams only where there is no smooth one, and for a clearly
  // pitched tone.
  // A tone whose period is barely clear (noise with a colour: a scratch, a
  // skid) repeats itself only roughly: its seams must be smoother still.
  const double worst = clarity < kClearPitch ? kFaintPitchSeamError : kWorstSeamError;
  if (clarity < kClearPitch ||
      std::any_of(passed.begin(), passed.end(), [](const Candidate& c) { return c.error <= kWorstSeamError; })) {
    std::erase_if(passed, [&](const Candidate& c) { return c.error > worst; });
  }
  // One cycle of a wave loops whole, where no loop is found in it or it is
  // too short to show its period twice.
  const auto whole = [&]() -> std::vector<LoopSuggestion> {
    if (offset == 0 && single_cycle(tone) && !one_shot(tone, tail, hz, clarity)) return {{0, static_cast<std::uint32_t>(n), 0, 1, 1}};
    return {};
  };
  if (passed.empty() || short_tone) {
    auto cycle = whole();
    if (!cycle.empty() || passed.empty()) return cycle;
  }
  // A loop 20 dB below the tone's loudest stretch is near-silence beside
  // it: offered only where the tone has no louder one (a decay that rings
  // on), and said to be quiet.
  const auto level = [&](const Candidate& c) { return tone.rms(c.start, c.end) / loud; };
  if (std::any_of(passed.begin(), passed.end(), [&](const Candidate& c) { return level(c) >= kQuietestLoop; })) {
    std::erase_if(passed, [&](const Candidate& c) { return level(c) < kQuietestLoop; });
  }
  // A pitch that moves within the loop (a swept drum) is no steady part:
  // the period where the loop begins and where it ends differ. Judged on
  // the loops in the order they would be offered, as many as are needed.
  const auto pitch_moves = [&](const Candidate& c) {
    // Each stretch holds two and a half of the loop's periods at least, so
    // that its period shows.
    const double own = static_cast<double>(c.end - c.start) / static_cast<double>(c.periods);
    // A tone too short to show its period twice at each end cannot show
    // it move.
    if (2.5 * own + 2 > static_cast<double>(n)) return false;
    const auto length = std::min(n, std::max({std::min<std::size_t>(4096, (c.end - c.start) / 2),
                                              static_cast<std::size_t>(2.5 * own) + 2, kShortestStretch}));
    // Read over twice the stretch where the first reading is blurred.
    const auto read = [&](std::size_t from, std::size_t to) {
      for (std::size_t l = length;; l = std::min(n, 2 * l)) {
        const std::size_t at = from == 0 ? std::min(to, n - l) : (to >= l ? to - l : 0);
        const double p = period_of(tail.subspan(at, l));
        if (p > 0 || l == n || l >= 2 * length) return p;
      }
    };
    const double first = read(0, c.start);
    const double last = read(1, c.end);
    // A pitch too blurred to read at either end moves too; a reading an
    // octave off (a strong second partial) does not.
    if (first == 0 || last == 0) return true;
    // (Each reading may be half a sample off.)
    const double drift = kPitchDrift + 0.5 / own;
    const auto near = [&](double ratio) { return last <= first * ratio * (1 + drift) && last >= first * ratio * (1 - drift); };
    return !near(1) && !near(2) && !near(0.5);
  };
  // The order offered: the longest loop whose seam is alike to the best
  // and that no loop of nearly its length betters, then the same of the
  // rest.
  std::sort(passed.begin(), passed.end(), [](const Candidate& a, const Candidate& b) { return a.end - a.start > b.end - b.start; });
  std::vector<LoopSuggestion> best;
  std::vector<bool> taken(passed.size(), false);
  std::size_t moving = 0;
  while (best.size() < count) {
    double least = 2;
    for (std::size_t k = 0; k < passed.size(); ++k) {
      if (!taken[k]) least = std::min(least, passed[k].error);
    }
    if (least > 1) break;
    std::size_t pick = passed.size();
    for (std::size_t k = 0; k < passed.size() && pick == passed.size(); ++k) {
      if (taken[k]) continue;
      const Candidate& c = passed[k];
      // The least error of the loops at least 0.9 of c's length.
      double near = c.error;
      for (std::size_t j = 0; j < passed.size(); ++j) {
        if (static_cast<double>(passed[j].end - passed[j].start) < kLongerLength * static_cast<double>(c.end - c.start)) break;
        if (!taken[j]) near = std::min(near, passed[j].error);
      }
      if (c.error <= std::max(kAlike * least, kInaudible) && c.error <= kNearBest * near + 1e-12) pick = k;
    }
    if (pick == passed.size()) break;
    taken[pick] = true;
    if (pitch_moves(passed[pick])) {
      // A pitch that moves in one loop moves in the next: a few are judged.
      if (++moving == kMostMoving) break;
      continue;
    }
    const Candidate& c = passed[pick];
    best.push_back({static_cast<std::uint32_t>(c.start) + offset, static_cast<std::uint32_t>(c.end) + offset, c.error,
                    static_cast<double>(c.periods), level(c)});
  }
  return best.empty() ? whole() : best;
}

}  // namespace korvex
