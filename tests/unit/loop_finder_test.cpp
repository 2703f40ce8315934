// The loop finder on generated tones: its loops are whole numbers of
// periods and their seams are smoother than a loop from the tone's middle
// to its end; a full bank's worth of tones is searched well within a second.
#include "formats/loop_finder.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvex {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A tone of `n` samples: 128 + `wave(i)`, rounded and clamped, plus noise
// of `noise` steps (standard deviation).
std::vector<std::uint8_t> tone(std::size_t n, const std::function<double(double)>& wave, double noise = 0) {
  std::mt19937 random(7);
  std::normal_distribution<double> gauss(0, 1);
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = 128 + wave(static_cast<double>(i)) + (noise > 0 ? noise * gauss(random) : 0);
    out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  }
  return out;
}

// How the seam of a loop sounds: the jump between the samples before its
// end and before its start, and the energy of the second differences of
// the samples played across it.
struct Seam {
  double jump = 0, roughness = 0;
};
Seam seam_of(const std::vector<std::uint8_t>& pcm, std::uint32_t start, std::uint32_t end) {
  Seam seam;
  seam.jump = std::abs(static_cast<double>(pcm[end - 1]) - pcm[start - 1]);
  std::vector<double> played;
  for (std::uint32_t i = end - 8; i < end; ++i) played.push_back(pcm[i]);
  for (std::uint32_t i = start; i < start + 8; ++i) played.push_back(pcm[i]);
  for (std::size_t i = 1; i + 1 < played.size(); ++i) {
    const double d = played[i + 1] - 2 * played[i] + played[i - 1];
    seam.roughness += d * d;
  }
  return seam;
}

TEST(LoopFinder, WholePeriodsAndSmoothSeams) {
  struct Case {
    const char* what;
    double period;
    std::function<double(double)> wave;
    double noise;
  };
  const auto harmonics = [](double period) {
    return [period](double i) {
      const double attack = 1 + std::exp(-i / 1500.0);  // decays to a steady sustain
      const double t = 2 * kPi * i / period;
      return attack * (40 * std::sin(t) + 20 * std::sin(2 * t + 0.3) + 10 * std::sin(3 * t + 1.1));
    };
  };
  const std::vector<Case> cases = {
      {"sine", 37.3, [](double i) { return 100 * std::sin(2 * kPi * i / 37.3); }, 0},
      {"saw", 45.7, [](double i) { return 200 * (i / 45.7 - std::floor(i / 45.7)) - 100; }, 0},
      {"harmonics", 61.4, harmonics(61.4), 0},
      {"harmonics with noise at -40 dB", 61.4, harmonics(61.4), 1.28},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> pcm = tone(20000, c.wave, c.noise);
    const auto found = suggest_loops(pcm);
    ASSERT_FALSE(found.empty()) << c.what;
    ASSERT_LE(found.size(), 3u) << c.what;
    const LoopSuggestion& best = found.front();
    ASSERT_LT(best.start, best.end) << c.what;
    ASSERT_LE(best.end, pcm.size()) << c.what;
    const double length = best.end - best.start;
    const double periods = length / c.period;
    const double off = std::abs(periods - std::round(periods)) * c.period / length;
    EXPECT_LE(off, 0.005) << c.what << ": " << length << " samples, " << periods << " periods";
    const Seam got = seam_of(pcm, best.start, best.end);
    const Seam half = seam_of(pcm, 10000, 20000);
    EXPECT_LE(got.jump, half.jump) << c.what;
    EXPECT_LT(got.roughness, half.roughness) << c.what;
    std::printf("%-32s loop %5u..%5u (%.0f samples, %.3f periods, %.3f %% off), similarity %.4f; "
                "jump %.0f (half: %.0f), roughness %.0f (half: %.0f)\n",
                c.what, best.start, best.end, length, periods, 100 * off, best.similarity, got.jump, half.jump,
                got.roughness, half.roughness);
  }
}

TEST(LoopFinder, NothingToFind) {
  EXPECT_TRUE(suggest_loops(std::vector<std::uint8_t>(63, 0x40)).empty());       // too short
  EXPECT_TRUE(suggest_loops(std::vector<std::uint8_t>(5000, 0x80)).empty());     // silence
  const auto pcm = tone(5000, [](double i) { return 50 * std::sin(2 * kPi * i / 50); });
  const auto found = suggest_loops(pcm, 1000);
  ASSERT_FALSE(found.empty());
  EXPECT_GE(found.front().start, 1000u);  // the tone's own points
  EXPECT_LE(found.front().end, 6000u);
}

TEST(LoopFinder, AFullBankInWellUnderASecond) {
  std::vector<std::vector<std::uint8_t>> bank;
  for (int k = 0; k < 128; ++k) {
    const double period = 20 + k * 1.37;
    bank.push_back(tone(32768, [period](double i) { return 90 * std::sin(2 * kPi * i / period); }, 1.0));
  }
  const auto before = std::chrono::steady_clock::now();
  std::size_t found = 0;
  for (const auto& pcm : bank) found += suggest_loops(pcm).size();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  EXPECT_EQ(found, 3u * 128);
#ifdef KORVEX_TIMED_BUILD
  EXPECT_LT(seconds, 0.5);
#endif
  std::printf("128 tones of 32 KiB: %.3f s\n", seconds);
}

}  // namespace
}  // namespace korvex
