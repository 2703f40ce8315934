#include "sound/loop_finder.h"

#include <algorithm>
#include <array>

#include "sound/arithmetic.h"

namespace korvex {
namespace {

// The window of the first, coarse pass over pairs of crossings.
constexpr std::size_t kCoarseWindow = 32;
// How many crossings the coarse pass pairs at most, as ends and as starts:
// they bound the time a tone takes (a noisy tone crosses often).
constexpr std::size_t kMostEnds = 192;
constexpr std::size_t kMostStarts = 768;
// The pairs that the coarse pass hands on to be refined.
constexpr std::size_t kRefined = 32;
// How far each point of a refined pair moves on its own.
constexpr std::ptrdiff_t kNudge = 3;
// Seams alike: the longer loop wins.
constexpr double kAlike = 1.05;
// Seams nearly as good: the louder loop wins over one 12 dB below the
// tone's loudest stretch.
constexpr double kNearlyAsGood = 1.2;
constexpr double kQuietLevel = 0.25;
// How far the period may move between a loop's two ends (vibrato moves it
// by less than a hundredth).
constexpr double kPitchDrift = 0.03;

// A tone's values about the midpoint, with the running sums that give the
// energy of any stretch at once.
class Tone {
 public:
  explicit Tone(std::span<const std::uint8_t> pcm) : x_(pcm.size()), energy_(pcm.size() + 1) {
    for (std::size_t i = 0; i < pcm.size(); ++i) {
      x_[i] = static_cast<double>(pcm[i]) - 128.0;
      energy_[i + 1] = energy_[i] + x_[i] * x_[i];
    }
  }
  std::size_t size() const { return x_.size(); }
  const std::vector<double>& values() const { return x_; }
  // The energy of the values from..to.
  double energy(std::size_t from, std::size_t to) const { return energy_[to] - energy_[from]; }

  // The seam error of a loop start..end over the `window` values before
  // each point.
  double error(std::size_t start, std::size_t end, std::size_t window) const {
    const double* a = x_.data() + start - window;
    const double* b = x_.data() + end - window;
    // Four sums side by side (the window is a multiple of four), added in
    // the same order wherever the error is asked for.
    double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    for (std::size_t k = 0; k < window; k += 4) {
      c0 += a[k] * b[k];
      c1 += a[k + 1] * b[k + 1];
      c2 += a[k + 2] * b[k + 2];
      c3 += a[k + 3] * b[k + 3];
    }
    const double cross = (c0 + c1) + (c2 + c3);
    const double total = energy(start - window, start) + energy(end - window, end);
    if (total <= 0) return 0;
    return std::max(0.0, (total - 2 * cross) / total);
  }

 private:
  std::vector<double> x_;
  std::vector<double> energy_;
};

// Up to `most` of `all`, evenly spread, the last one kept.
std::vector<std::size_t> spread(const std::vector<std::size_t>& all, std::size_t most) {
  if (all.size() <= most) return all;
  std::vector<std::size_t> some;
  some.reserve(most);
  for (std::size_t k = 0; k < most; ++k) some.push_back(all[all.size() - 1 - k * (all.size() - 1) / (most - 1)]);
  std::reverse(some.begin(), some.end());
  return some;
}

// The RMS of the loudest stretch of `block` values, against which a loop's
// level is judged.
double loudest(const Tone& tone, std::size_t block) {
  double most = 0;
  for (std::size_t at = 0; at + block <= tone.size(); at += block / 2) {
    most = std::max(most, tone.energy(at, at + block) / static_cast<double>(block));
  }
  return square_root(most);
}

}  // namespace

double seam_error_db(double error) { return 10.0 * natural_log(std::max(error, 1e-12)) / natural_log(10.0); }

namespace {

// The tone's period in samples from the autocorrelation of `pcm` (its
// first clear peak, interpolated between samples); 0 when there is none.
double tone_period(std::span<const std::uint8_t> pcm) {
  // The autocorrelation of a stretch of at most 4096 values from the end
  // of the tone, up to lags of half of it.
  const std::size_t length = std::min<std::size_t>(pcm.size(), 4096);
  if (length < 16) return 0;
  const auto part = pcm.subspan(pcm.size() - length);
  double mean = 0;
  for (const std::uint8_t v : part) mean += v;
  mean /= static_cast<double>(length);
  std::vector<double> x(length);
  for (std::size_t i = 0; i < length; ++i) x[i] = part[i] - mean;
  const std::size_t most = length / 2;
  std::vector<double> r(most + 1);
  for (std::size_t lag = 0; lag <= most; ++lag) {
    const std::size_t count = length - lag;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      s0 += x[i] * x[i + lag];
      s1 += x[i + 1] * x[i + 1 + lag];
      s2 += x[i + 2] * x[i + 2 + lag];
      s3 += x[i + 3] * x[i + 3 + lag];
    }
    for (; i < count; ++i) s0 += x[i] * x[i + lag];
    r[lag] = ((s0 + s1) + (s2 + s3)) / static_cast<double>(count);
  }
  if (r[0] <= 0) return 0;
  // The first peak that comes near the highest: a clear period.
  double highest = 0;
  std::size_t past_zero = 1;
  while (past_zero < most && r[past_zero] > 0) ++past_zero;
  for (std::size_t lag = past_zero; lag < most; ++lag) highest = std::max(highest, r[lag]);
  if (highest < 0.3 * r[0]) return 0;
  // A peak's place between samples, by the parabola through it.
  const auto peak_at = [&](std::size_t lag) {
    const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
    const double bend = a - 2 * b + c;
    const double shift = bend < 0 ? 0.5 * (a - c) / bend : 0;
    return static_cast<double>(lag) + std::clamp(shift, -0.5, 0.5);
  };
  for (std::size_t lag = std::max<std::size_t>(past_zero, 2); lag < most; ++lag) {
    if (r[lag] >= 0.9 * highest && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      const double first = peak_at(lag);
      // The peak of as many periods as the curve holds gives the period
      // that many times finer, where it is as clear.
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

}  // namespace

std::vector<LoopSuggestion> suggest_loops(std::span<const std::uint8_t> tail, std::uint32_t offset, std::size_t count) {
  const std::size_t n = tail.size();
  if (n < kLoopFinderShortest || count == 0) return {};
  const Tone tone(tail);
  const auto& x = tone.values();
  const double period = tone_period(tail);
  const std::size_t shortest =
      std::max<std::size_t>({kSeamWindow / 2, n / 16, static_cast<std::size_t>(4 * period)});
  const double loud = loudest(tone, std::clamp<std::size_t>(n / 16, 64, 2048));
  if (loud <= 0) return {};
  // Rising crossings: the value before is below the midpoint, this one is not.
  std::vector<std::size_t> ends, starts;
  const std::size_t first_end = std::max(n / 2, kSeamWindow + shortest);
  for (std::size_t i = kSeamWindow; i < n; ++i) {
    if (!(x[i - 1] < 0 && x[i] >= 0)) continue;
    if (i >= first_end) ends.push_back(i);
    starts.push_back(i);
  }
  // The tone's last sample may end a loop too.
  if (n >= first_end) ends.push_back(n);
  ends = spread(ends, kMostEnds);
  starts = spread(starts, kMostStarts);
  // A loop's level: its RMS against the loudest stretch.
  const auto level = [&](std::size_t start, std::size_t end) {
    return square_root(tone.energy(start, end) / static_cast<double>(end - start)) / loud;
  };
  struct Pair {
    std::size_t start, end;
    double error;
  };
  // The coarse pass: every pair of crossings on a short window.
  std::vector<Pair> coarse;
  for (const std::size_t end : ends) {
    for (const std::size_t start : starts) {
      if (start + shortest > end) break;
      coarse.push_back({start, end, tone.error(start, end, kCoarseWindow)});
    }
  }
  // By seam, and between equal seams the longer loop first.
  const auto by_error = [](const Pair& a, const Pair& b) {
    if (a.error != b.error) return a.error < b.error;
    return a.end - a.start > b.end - b.start;
  };
  const std::size_t kept = std::min(coarse.size(), kRefined * 4);
  std::partial_sort(coarse.begin(), coarse.begin() + static_cast<std::ptrdiff_t>(kept), coarse.end(), by_error);
  coarse.resize(kept);
  // Refined: moved along the tone together by up to half a period, then
  // each point by a few samples, judged on the whole window.
  const auto fits = [&](std::ptrdiff_t start, std::ptrdiff_t end) {
    return start >= static_cast<std::ptrdiff_t>(kSeamWindow) && end <= static_cast<std::ptrdiff_t>(n) &&
           end >= static_cast<std::ptrdiff_t>(first_end) && end - start >= static_cast<std::ptrdiff_t>(shortest);
  };
  const auto half_period = static_cast<std::ptrdiff_t>(std::clamp(period / 2, 2.0, 512.0));
  std::vector<Pair> refined;
  std::vector<std::pair<std::size_t, std::size_t>> seen;
  for (const Pair& pair : coarse) {
    if (refined.size() == kRefined) break;
    const bool near = std::any_of(refined.begin(), refined.end(), [&](const Pair& r) {
      const auto apart = [](std::size_t a, std::size_t b) { return a > b ? a - b : b - a; };
      return apart(r.start, pair.start) < static_cast<std::size_t>(half_period) &&
             apart(r.end, pair.end) < static_cast<std::size_t>(half_period);
    });
    if (near) continue;
    Pair best{pair.start, pair.end, 2};
    const auto s0 = static_cast<std::ptrdiff_t>(pair.start), e0 = static_cast<std::ptrdiff_t>(pair.end);
    for (std::ptrdiff_t shift = -half_period; shift <= half_period; ++shift) {
      if (!fits(s0 + shift, e0 + shift)) continue;
      const double error = tone.error(static_cast<std::size_t>(s0 + shift), static_cast<std::size_t>(e0 + shift), kSeamWindow);
      if (error < best.error) best = {static_cast<std::size_t>(s0 + shift), static_cast<std::size_t>(e0 + shift), error};
    }
    if (best.error > 1) continue;
    const auto s1 = static_cast<std::ptrdiff_t>(best.start), e1 = static_cast<std::ptrdiff_t>(best.end);
    for (std::ptrdiff_t ds = -kNudge; ds <= kNudge; ++ds) {
      for (std::ptrdiff_t de = -kNudge; de <= kNudge; ++de) {
        if (!fits(s1 + ds, e1 + de)) continue;
        const double error = tone.error(static_cast<std::size_t>(s1 + ds), static_cast<std::size_t>(e1 + de), kSeamWindow);
        if (error < best.error) best = {static_cast<std::size_t>(s1 + ds), static_cast<std::size_t>(e1 + de), error};
      }
    }
    refined.push_back(best);
  }
  // A pitch that moves within the loop (a swept drum) is no steady part:
  // the period where the loop begins and where it ends differ.
  const auto pitch_moves = [&](const Pair& p) {
    const std::size_t length = std::min<std::size_t>(1024, (p.end - p.start) / 2);
    const double first = tone_period(tail.subspan(p.start, length));
    const double last = tone_period(tail.subspan(p.end - length, length));
    return first > 0 && last > 0 && (last > first * (1 + kPitchDrift) || last < first * (1 - kPitchDrift));
  };
  // Too quiet to be the tone's steady part, or no seam worth a loop.
  refined.erase(std::remove_if(refined.begin(), refined.end(),
                               [&](const Pair& p) {
                                 return p.error > kWorstSeamError || level(p.start, p.end) < kQuietestLoop;
                               }),
                refined.end());
  std::sort(refined.begin(), refined.end(), by_error);
  // The pitch is judged on the best candidates only, as many as may be
  // offered and a few more (it takes time).
  std::vector<Pair> steady;
  for (const Pair& p : refined) {
    if (steady.size() == count + 4) break;
    if (!pitch_moves(p)) steady.push_back(p);
  }
  refined = std::move(steady);
  // The order offered: by seam; among seams alike the longer first; a quiet
  // loop after a louder one whose seam is nearly as good.
  std::vector<Pair> order;
  std::vector<bool> taken(refined.size(), false);
  while (order.size() < std::min(count, refined.size())) {
    std::size_t pick = refined.size();
    for (std::size_t k = 0; k < refined.size(); ++k) {
      if (taken[k]) continue;
      if (pick == refined.size()) {
        pick = k;
        continue;
      }
      const Pair& a = refined[pick];
      const Pair& b = refined[k];
      const bool a_quiet = level(a.start, a.end) < kQuietLevel, b_quiet = level(b.start, b.end) < kQuietLevel;
      if (a_quiet && !b_quiet && b.error <= a.error * kNearlyAsGood) {
        pick = k;
      } else if (a_quiet == b_quiet && b.error <= a.error * kAlike + 1e-12 && b.end - b.start > a.end - a.start) {
        pick = k;
      }
    }
    taken[pick] = true;
    order.push_back(refined[pick]);
  }
  std::vector<LoopSuggestion> best;
  for (const Pair& p : order) {
    LoopSuggestion s;
    s.start = static_cast<std::uint32_t>(p.start) + offset;
    s.end = static_cast<std::uint32_t>(p.end) + offset;
    s.error = p.error;
    s.periods = period > 0 ? static_cast<double>(p.end - p.start) / period : 0;
    s.level = level(p.start, p.end);
    best.push_back(s);
  }
  return best;
}

}  // namespace korvex
