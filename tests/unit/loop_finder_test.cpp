// The loop finder against the exhaustive search, on tones of every kind that
// banks are made of; its properties on a sine and a decaying sine; and
// nothing where a tone has no steady part.
#include "sound/loop_finder.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "support/tones.h"

namespace korvex {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<std::uint8_t> wave(std::size_t n, double period, double decay = 0) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = 128 + 100 * std::exp(-decay * static_cast<double>(i)) * std::sin(2 * kPi * static_cast<double>(i) / period);
    out[i] = static_cast<std::uint8_t>(std::lround(v));
  }
  return out;
}

// The first suggestion's seam is within a quarter of the best that any
// loop at least 0.9 of its length has (its end in the last half, its level
// at least the finder's floor).
TEST(LoopFinder, NearTheBestSeamOfEveryKindOfTone) {
  std::printf("%-42s %13s %10s %10s %6s %8s %6s\n", "tone", "loop", "E", "best E", "ratio", "periods", "level");
  for (const auto& tone : test::test_tones()) {
    const auto found = suggest_loops(tone.pcm);
    if (!tone.steady) {
      EXPECT_TRUE(found.empty()) << tone.name << ": " << found.front().start << ".." << found.front().end << " E "
                                 << found.front().error;
      continue;
    }
    ASSERT_FALSE(found.empty()) << tone.name;
    const LoopSuggestion& first = found.front();
    const auto shortest = static_cast<std::size_t>(std::ceil(0.9 * (first.end - first.start)));
    const auto best = test::best_seam(tone.pcm, shortest, kQuietestLoop);
    ASSERT_TRUE(best.found) << tone.name;
    const double ratio = best.error > 0 ? first.error / best.error : (first.error > 0 ? 99.0 : 1.0);
    std::printf("%-42s %6u..%-6u %10.6f %10.6f %6.2f %8.2f %6.2f\n", tone.name.c_str(), first.start, first.end,
                first.error, best.error, ratio, first.periods, first.level);
    EXPECT_LE(first.error, 1.25 * best.error + 1e-9) << tone.name << ": the best is " << best.start << ".." << best.end;
    // The finder's own figure is the seam error of its loop.
    EXPECT_NEAR(first.error, test::seam_error_of(tone.pcm, first.start, first.end), 1e-9) << tone.name;
  }
}

TEST(LoopFinder, PropertiesOnASineAndADecayingSine) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> pcm;
  };
  const std::vector<Case> cases = {{"sine of period 40", wave(4000, 40)},
                                   {"sine of period 37.3", wave(6000, 37.3)},
                                   {"decaying sine", wave(6000, 50, 0.0002)}};
  for (const auto& c : cases) {
    const std::size_t n = c.pcm.size();
    const auto found = suggest_loops(c.pcm);
    ASSERT_FALSE(found.empty()) << c.what;
    EXPECT_LE(found.size(), 3u);
    for (const auto& s : found) {
      // Every end in the part searched, every loop at least its shortest.
      EXPECT_GE(s.end, n / 2) << c.what;
      EXPECT_LE(s.end, n) << c.what;
      EXPECT_GE(s.start, test::kWindow) << c.what;
      EXPECT_GE(s.end - s.start, n / 16) << c.what;
      EXPECT_LE(s.error, kWorstSeamError) << c.what;
      EXPECT_NEAR(s.error, test::seam_error_of(c.pcm, s.start, s.end), 1e-9) << c.what;
    }
    // Suggestions in the order of their seams, save the longer of alike ones.
    for (std::size_t k = 1; k < found.size(); ++k) EXPECT_LE(found[0].error, found[k].error * 1.25) << c.what;
  }
  // A whole number of periods of a sine of whole period is a perfect seam,
  // and of equal seams the longest comes first.
  const auto sine = wave(4000, 40);
  const auto found = suggest_loops(sine);
  ASSERT_FALSE(found.empty());
  EXPECT_NEAR(found[0].error, 0, 1e-12);
  EXPECT_EQ((found[0].end - found[0].start) % 40, 0u);
  EXPECT_NEAR(found[0].periods, (found[0].end - found[0].start) / 40.0, 0.001 * (found[0].end - found[0].start) / 40.0);
  for (const auto& s : found) EXPECT_LE(s.end - s.start, found[0].end - found[0].start);
  EXPECT_GE(found[0].end - found[0].start, 4000u / 2 - 64);
}

TEST(LoopFinder, NothingToFind) {
  EXPECT_TRUE(suggest_loops(std::vector<std::uint8_t>(63, 0x40)).empty());    // too short
  EXPECT_TRUE(suggest_loops(std::vector<std::uint8_t>(5000, 0x80)).empty());  // silence
  EXPECT_TRUE(suggest_loops(std::vector<std::uint8_t>(5000, 0x90)).empty());  // a constant
  // A tone's own points, behind an offset.
  const auto found = suggest_loops(wave(5000, 50), 1000);
  ASSERT_FALSE(found.empty());
  EXPECT_GE(found.front().start, 1000u);
  EXPECT_LE(found.front().end, 6000u);
}

TEST(LoopFinder, SeamErrorInDecibels) {
  EXPECT_NEAR(seam_error_db(0.001), -30.0, 1e-9);
  EXPECT_NEAR(seam_error_db(0.1), -10.0, 1e-9);
  EXPECT_LT(seam_error_db(0), -100.0);
}

}  // namespace
}  // namespace korvex
