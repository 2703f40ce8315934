// The sound stages as pure functions: the 8-bit step with and without
// dither, the trim, the normalising scale and the crossfade.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "sound/crossfade.h"
#include "sound/quantise.h"
#include "sound/trim.h"

namespace korvex {
namespace {

TEST(Sound, EightBitStepRoundsHalfAwayAndClamps) {
  struct Case {
    double value, noise;
    int step;  // the stored value less 128
  };
  for (const auto& c : std::vector<Case>{{0, 0, 0},
                                         {0.5 / 128, 0, 1},
                                         {-0.5 / 128, 0, -1},
                                         {0.49 / 128, 0, 0},
                                         {1.0, 0, 127},
                                         {-1.0, 0, -128},
                                         {3.0, 0, 127},
                                         {-3.0, 0, -128},
                                         {std::nan(""), 0, 0},
                                         {0, 0.6, 1},
                                         {0, -0.6, -1},
                                         {10.2 / 128, -0.3, 10},
                                         {32640.0 / 32768, 0, 127}}) {  // rounds to 128: clamped, not wrapped
    EXPECT_EQ(to_pcm8(c.value, c.noise), 128 + c.step) << c.value << " " << c.noise;
  }
}

TEST(Sound, DitherIsTriangularTheToneOwnAndTheSameEachPass) {
  Dither a(3), again(3), other(4);
  double sum = 0, largest = 0;
  bool differs = false;
  for (int k = 0; k < 10000; ++k) {
    const double n = a.next();
    EXPECT_EQ(n, again.next());
    if (n != other.next()) differs = true;
    sum += n;
    largest = std::max(largest, std::abs(n));
  }
  EXPECT_TRUE(differs);
  EXPECT_LT(largest, 1.0);
  EXPECT_NEAR(sum / 10000, 0, 0.02);
  // Tone 0's sequence, as every bank made with --dither holds it.
  Dither first(0);
  std::vector<int> bytes;
  for (int k = 0; k < 8; ++k) bytes.push_back(to_pcm8(0.1, first.next()));
  EXPECT_EQ(bytes, (std::vector<int>{141, 140, 142, 142, 140, 141, 140, 141}));
}

TEST(Sound, TrimKeepsTheSoundAndTheLoop) {
  struct Case {
    std::vector<std::uint8_t> values;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> loop;
    std::uint64_t lead, size;
  };
  const std::uint8_t m = 0x80;
  for (const auto& c : std::vector<Case>{
           {{m, m, 1, 2, m, 3, m, m}, std::nullopt, 2, 4},
           {{1, 2, 3}, std::nullopt, 0, 3},
           {{m, m, m}, std::nullopt, 0, 0},
           {{m, m, 1, m, m, m}, std::pair<std::uint64_t, std::uint64_t>(1, 5), 1, 4},  // the loop stays
           {{m, m, 1, m, m, m}, std::pair<std::uint64_t, std::uint64_t>(3, 9), 2, 1},  // one past the data is none
           {{m, m, 1, m, m, m}, std::pair<std::uint64_t, std::uint64_t>(2, 6), 2, 4},  // ending at the last value
           {{m, m, m, m}, std::pair<std::uint64_t, std::uint64_t>(1, 3), 1, 2},
       }) {
    SoundExtent sound;
    // Seen in two parts, as the decoder hands them on.
    const auto half = c.values.size() / 2;
    sound.see(std::span(c.values).first(half));
    sound.see(std::span(c.values).subspan(half));
    const Stretch kept = trimmed(sound, c.loop);
    EXPECT_EQ(kept.lead, c.lead);
    EXPECT_EQ(kept.size, c.size);
  }
  EXPECT_EQ(normalising_scale(0.25), 4.0);
  EXPECT_EQ(normalising_scale(0), 1.0);
}

TEST(Sound, CrossfadeBlendsTheEndIntoWhatComesBeforeTheStart) {
  EXPECT_EQ(crossfade_length(64, 100, 300), 64u);
  EXPECT_EQ(crossfade_length(500, 100, 300), 100u);  // the start
  EXPECT_EQ(crossfade_length(500, 250, 300), 50u);   // the loop's length
  EXPECT_EQ(crossfade_length(5, 300, 300), 0u);
  // Alike: linear gains; the last value becomes the one before the start.
  std::vector<std::uint8_t> end = {200, 200, 200, 200}, start = {240, 240, 240, 240};
  crossfade(end, start);
  EXPECT_EQ(end, (std::vector<std::uint8_t>{210, 220, 230, 240}));
  // Unlike (opposite): equal power, so the middle keeps its loudness.
  std::vector<std::uint8_t> a = {228, 228, 228, 228}, b = {28, 28, 28, 28};
  crossfade(a, b);
  EXPECT_EQ(a, (std::vector<std::uint8_t>{182, 128, 74, 28}));  // linear gains would give 178 first
  // A sum past full scale is clamped, not wrapped.
  std::vector<std::uint8_t> loud = {255, 255}, zero = {255, 0};
  crossfade(loud, zero);
  EXPECT_EQ(loud, (std::vector<std::uint8_t>{255, 0}));
}

}  // namespace
}  // namespace korvex
