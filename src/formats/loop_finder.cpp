#include "formats/loop_finder.h"

#include <algorithm>

namespace korvex {
namespace {

// How many candidate ends and starts a tail is searched at, at most: they
// bound the time a tone takes.
constexpr std::size_t kEnds = 24;
constexpr std::size_t kStarts = 192;

// The similarity of two stretches of equal length: 2ab / (a^2 + b^2).
struct Similarity {
  double cross = 0, energy = 0;
  void add(std::span<const double> a, std::span<const double> b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      cross += a[i] * b[i];
      energy += a[i] * a[i] + b[i] * b[i];
    }
  }
  double value() const { return energy > 0 ? 2 * cross / energy : 1.0; }
};

}  // namespace

std::vector<LoopSuggestion> suggest_loops(std::span<const std::uint8_t> tail, std::uint32_t offset, std::size_t count) {
  const std::size_t n = tail.size();
  if (n < kLoopFinderShortest || count == 0) return {};
  double mean = 0;
  for (const std::uint8_t v : tail) mean += v;
  mean /= static_cast<double>(n);
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = tail[i] - mean;
  // Rising crossings: the value before is below the mean, this one is not.
  std::vector<std::size_t> rising;
  for (std::size_t i = 1; i < n; ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) rising.push_back(i);
  }
  if (rising.size() < 2) return {};
  const std::size_t shortest = std::max<std::size_t>(32, n / 16);
  const std::size_t window = std::min<std::size_t>(64, shortest / 2);
  // Ends in the last quarter, the latest first.
  std::vector<std::size_t> ends;
  for (auto it = rising.rbegin(); it != rising.rend() && ends.size() < kEnds; ++it) {
    if (*it < n - n / 4) break;
    ends.push_back(*it);
  }
  std::vector<LoopSuggestion> found;
  for (const std::size_t end : ends) {
    // Starts with a whole window before them and the shortest loop between.
    const auto first = std::lower_bound(rising.begin(), rising.end(), window);
    const auto last = std::upper_bound(rising.begin(), rising.end(), end >= shortest ? end - shortest : 0);
    if (first >= last) continue;
    const auto span = static_cast<std::size_t>(last - first);
    const std::size_t step = std::max<std::size_t>(1, span / kStarts);
    for (std::size_t k = 0; k < span; k += step) {
      const std::size_t start = first[static_cast<std::ptrdiff_t>(k)];
      Similarity seam;
      seam.add(std::span(x).subspan(end - window, window), std::span(x).subspan(start - window, window));
      const std::size_t after = std::min(window, n - end);
      seam.add(std::span(x).subspan(start, after), std::span(x).subspan(end, after));
      found.push_back({static_cast<std::uint32_t>(start) + offset, static_cast<std::uint32_t>(end) + offset,
                       seam.value()});
    }
  }
  // Seams nearly as good: the longer loop first.
  const double whole = static_cast<double>(n);
  const auto score = [whole](const LoopSuggestion& s) { return s.similarity + 0.02 * (s.end - s.start) / whole; };
  std::sort(found.begin(), found.end(), [&](const LoopSuggestion& a, const LoopSuggestion& b) {
    return score(a) > score(b);
  });
  // Distinct suggestions: not two whose ends are both within a window.
  std::vector<LoopSuggestion> best;
  for (const LoopSuggestion& s : found) {
    if (best.size() == count) break;
    const bool alike = std::any_of(best.begin(), best.end(), [&](const LoopSuggestion& b) {
      return (b.start > s.start ? b.start - s.start : s.start - b.start) < window &&
             (b.end > s.end ? b.end - s.end : s.end - b.end) < window;
    });
    if (!alike) best.push_back(s);
  }
  return best;
}

}  // namespace korvex
