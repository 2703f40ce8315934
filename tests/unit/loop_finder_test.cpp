// The loop finder against the exhaustive search, on tones of every kind that
// banks are made of; its properties on a sine and a decaying sine; and
// nothing where a tone has no steady part.
#include "sound/loop_finder.h"
#include "sound/autocorrelation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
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

// The transform's sums equal the direct ones for every length of stretch,
// odd and even, down to one value.
TEST(Autocorrelation, EqualsTheDirectSums) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> level(-128, 127);
  for (const std::size_t n : {1, 2, 3, 5, 16, 17, 100, 1000, 4097}) {
    std::vector<double> x(n);
    for (double& v : x) v = level(random);
    const std::size_t most = n - 1;
    const std::vector<double> r = autocorrelation(x, most);
    ASSERT_EQ(r.size(), most + 1);
    for (std::size_t lag = 0; lag <= most; ++lag) {
      double direct = 0;
      for (std::size_t i = 0; i + lag < n; ++i) direct += x[i] * x[i + lag];
      ASSERT_NEAR(r[lag], direct, 1e-6 * (1 + std::abs(direct)) + 1e-3) << "n " << n << ", lag " << lag;
    }
  }
}

// The first suggestion's seam is within a quarter of the best that any
// loop at least 0.9 of its length has (anywhere in the tone, its level at
// least the finder's floor), or both are below -50 dB, where the finder
// takes seams as alike.
TEST(LoopFinder, NearTheBestSeamOfEveryKindOfTone) {
  std::printf("%-42s %13s %10s %10s %6s %8s %6s\n", "tone", "loop", "E", "best E", "ratio", "periods", "level");
  for (const auto& tone : test::test_tones()) {
    const auto found = suggest_loops(tone.pcm, tone.rate);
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
    EXPECT_LE(first.error, std::max(1.25 * best.error, 1e-5)) << tone.name << ": the best is " << best.start << ".." << best.end;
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
    const auto found = suggest_loops(c.pcm, 16000);
    ASSERT_FALSE(found.empty()) << c.what;
    EXPECT_LE(found.size(), 3u);
    for (const auto& s : found) {
      EXPECT_LE(s.end, n) << c.what;
      EXPECT_GE(s.start, test::kWindow) << c.what;
      EXPECT_LE(s.error, kWorstSeamError) << c.what;
      EXPECT_NEAR(s.error, test::seam_error_of(c.pcm, s.start, s.end), 1e-9) << c.what;
      EXPECT_GE(s.level, kQuietestLoop) << c.what;
    }
  }
  // A whole number of periods of a sine of whole period is a perfect seam,
  // and of equal seams the longest comes first: up to the tone's last sample.
  const auto sine = wave(3964, 100);
  const auto found = suggest_loops(sine, 16000);
  ASSERT_FALSE(found.empty());
  EXPECT_NEAR(found[0].error, 0, 1e-12);
  EXPECT_EQ(found[0].start, 64u);
  EXPECT_EQ(found[0].end, 3964u);
  EXPECT_EQ(found[0].periods, 39.0);
}

// What a loop is not: a tone too short or without sound; a burst of noise
// between silences (its seams would lie in silence); a tone whose end is
// near-silence beside its start; drums and hits; a cycle cut inside its
// period.
TEST(LoopFinder, NothingToFind) {
  std::mt19937 random(3);
  std::normal_distribution<double> gauss(0, 40);
  const auto burst = [&] {
    std::vector<std::uint8_t> pcm(6000, 0x80);
    for (std::size_t i = 1000; i < 5000; ++i) pcm[i] = static_cast<std::uint8_t>(std::clamp(128.0 + gauss(random), 0.0, 255.0));
    return pcm;
  }();
  // A long decay: 240,000 samples from full scale, of which the finder sees
  // the last 65,536, where the values span a few levels.
  const auto decay_tail = [] {
    std::vector<std::uint8_t> pcm(kLoopFinderWindow);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
      const double at = static_cast<double>(i + 240000 - kLoopFinderWindow);
      pcm[i] = static_cast<std::uint8_t>(std::lround(128 + 100 * std::exp(-at / 40000) * std::sin(2 * kPi * at / 50)));
    }
    return pcm;
  }();
  // A conga: a 200 Hz tone falling 40 dB in a fifth of a second.
  const auto conga = [] {
    std::vector<std::uint8_t> pcm(9000);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
      const double t = static_cast<double>(i) / 44100;
      pcm[i] = static_cast<std::uint8_t>(std::lround(128 + 110 * std::exp(-t * 23) * std::sin(2 * kPi * 200 * t)));
    }
    return pcm;
  }();
  // A faint period (autocorrelation 0.59: a sine under noise that grows
  // loud halfway): its best seam, -19 dB, would do for a clearly pitched
  // tone, not for this one.
  const auto faint = [] {
    std::mt19937 noise(5);
    std::normal_distribution<double> unit(0, 1);
    std::vector<std::uint8_t> pcm(12000);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
      const double v = 128 + 60 * std::sin(2 * kPi * static_cast<double>(i) / 40) + (i < 6000 ? 7 : 40) * unit(noise);
      pcm[i] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    }
    return pcm;
  }();
  // One cycle of a sine cut at 0.8 of its period: a jump at its wrap.
  std::vector<std::uint8_t> cut(256);
  for (std::size_t i = 0; i < cut.size(); ++i) cut[i] = static_cast<std::uint8_t>(std::lround(128 + 100 * std::sin(2 * kPi * 0.8 * i / 256)));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> pcm;
  };
  for (const auto& c : std::vector<Case>{{"one sample", {0x40}},
                                         {"silence", std::vector<std::uint8_t>(5000, 0x80)},
                                         {"a constant", std::vector<std::uint8_t>(5000, 0x90)},
                                         {"a short constant", std::vector<std::uint8_t>(63, 0x40)},
                                         {"a noise burst between silences", burst},
                                         {"the tail of a long decay", decay_tail},
                                         {"a conga", conga},
                                         {"a cycle cut inside its period", cut},
                                         {"a faint period whose best seam is -19 dB", faint}}) {
    const auto found = suggest_loops(c.pcm, 44100);
    EXPECT_TRUE(found.empty()) << c.what << ": " << found.front().start << ".." << found.front().end;
  }
  // A tone's own points, behind an offset.
  const auto found = suggest_loops(wave(5000, 50), 16000, 1000);
  ASSERT_FALSE(found.empty());
  EXPECT_GE(found.front().start, 1000u);
  EXPECT_LE(found.front().end, 6000u);
}

// Short tones and single cycles: a loop of whole cycles, the whole tone
// where it is one cycle (its wrap as smooth as its steps, or a ramp's).
TEST(LoopFinder, ShortTonesLoopWholeCycles) {
  const auto cycle = [](std::size_t length, double (*shape)(double), std::size_t repeats) {
    std::vector<std::uint8_t> pcm;
    for (std::size_t r = 0; r < repeats; ++r) {
      for (std::size_t i = 0; i < length; ++i) {
        pcm.push_back(static_cast<std::uint8_t>(std::lround(128 + 100 * shape((static_cast<double>(i) + 0.5) / static_cast<double>(length)))));
      }
    }
    return pcm;
  };
  const auto sine = [](double p) { return std::sin(2 * kPi * p); };
  const auto saw = [](double p) { return 1 - 2 * p; };
  const auto square = [](double p) { return p < 0.5 ? 1.0 : -1.0; };
  const auto triangle = [](double p) { return p < 0.5 ? 4 * p - 1 : 3 - 4 * p; };
  // One cycle as sample sets store it: a few samples of lead, the cycle,
  // its first samples again and a pad of silence.
  // `repeat` of its first samples follow it, then `silence`.
  const auto padded = [&](std::size_t length, double (*shape)(double), std::size_t repeat = 5, std::size_t silence = 3) {
    const auto one = cycle(length, shape, 1);
    std::vector<std::uint8_t> pcm;
    for (std::size_t i = length - 3; i < length; ++i) pcm.push_back(one[i]);
    for (std::size_t i = 0; i < length; ++i) pcm.push_back(one[i]);
    for (std::size_t i = 0; i < repeat; ++i) pcm.push_back(one[i]);
    pcm.resize(pcm.size() + silence, 0x80);
    return pcm;
  };
  // A cycle whose level falls within it: loud for its first third.
  const auto uneven = [](double p) { return std::sin(2 * kPi * p) * (p < 0.3 ? 1.0 : 0.3); };
  // An organ of six partials, its steepest part across its wrap.
  const auto organ = [](double p) {
    double sum = 0;
    for (const int k : {1, 2, 3, 4, 6, 8}) sum += std::sin(2 * kPi * k * p) / k;
    return sum / 2.4;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> pcm;
    std::size_t cycle;  // the loop holds whole cycles of this length
    bool whole;         // and is the whole tone
  };
  for (const auto& c : std::vector<Case>{{"a 600-sample sine cycle", cycle(600, sine, 1), 600, true},
                                         {"a 64-sample saw", cycle(64, saw, 1), 64, true},
                                         {"a 32-sample square", cycle(32, square, 1), 32, true},
                                         {"a 16-sample triangle", cycle(16, triangle, 1), 16, true},
                                         {"a 2-sample square", {0xFF, 0x00}, 2, true},
                                         {"a 600-sample sine, four times", cycle(600, sine, 4), 600, false},
                                         {"a 256-sample square, four times", cycle(256, square, 4), 256, false},
                                         {"a 115-sample sine of 7.2 periods", wave(115, 16), 16, false},
                                         {"a 42-sample saw between a lead and a pad", padded(42, saw), 42, false},
                                         {"an 84-sample sine between a lead and a pad", padded(84, sine), 84, false},
                                         {"a 42-sample saw after a lead of 3, then silence", padded(42, saw, 0, 8), 42, false},
                                         {"an uneven cycle between a lead and a pad", padded(42, uneven), 42, false},
                                         {"a 32-sample organ cycle", cycle(32, organ, 1), 32, true}}) {
    const auto found = suggest_loops(c.pcm, 44100);
    ASSERT_FALSE(found.empty()) << c.what;
    const LoopSuggestion& first = found.front();
    EXPECT_EQ((first.end - first.start) % c.cycle, 0u) << c.what << ": " << first.start << ".." << first.end;
    if (c.whole) {
      EXPECT_EQ(first.start, 0u) << c.what;
      EXPECT_EQ(first.end, c.pcm.size()) << c.what;
      EXPECT_EQ(first.error, 0) << c.what;
      EXPECT_EQ(first.periods, 1) << c.what;
    } else {
      EXPECT_LE(first.error, kWorstSeamError) << c.what;
      EXPECT_EQ(first.periods, static_cast<double>((first.end - first.start) / c.cycle)) << c.what;
    }
  }
}

// Where the loops lie: in the loud part of a tone that falls to 5 % of its
// level at mid-tone, never in the quiet part; the periods figure whole for
// a tone that ends in a constant.
TEST(LoopFinder, LoopsLieInTheSteadyLoudPart) {
  std::vector<std::uint8_t> falls(8000);
  for (std::size_t i = 0; i < falls.size(); ++i) {
    const double level = i < 4000 ? 100 : 5;
    falls[i] = static_cast<std::uint8_t>(std::lround(128 + level * std::sin(2 * kPi * static_cast<double>(i) / 40)));
  }
  const auto found = suggest_loops(falls, 16000);
  ASSERT_FALSE(found.empty());
  for (const auto& s : found) {
    EXPECT_LE(s.end, 4000u) << s.start << ".." << s.end;
    EXPECT_GE(s.level, kQuietestLoop);
  }
  auto tail = wave(3000, 40);
  tail.resize(8000, 0x80);
  const auto held = suggest_loops(tail, 16000);
  ASSERT_FALSE(held.empty());
  EXPECT_EQ(held[0].periods, (held[0].end - held[0].start) / 40.0);
  EXPECT_LE(held[0].end, 3000u);
}

// A clearly pitched tone that rings down (a struck string) loops where a
// drum of the same fall would not; a high tone recorded at a low rate
// loops whole periods of a few samples; a quiet loop is offered, said
// quiet, where the tone has no louder steady part.
TEST(LoopFinder, RingingHighAndQuietTones) {
  const auto tone = [](std::size_t n, double rate, double hz, double db_per_second) {
    std::vector<std::uint8_t> pcm(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / rate;
      const double level = 110 * std::pow(10.0, -db_per_second * t / 20);
      const double v = std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t);
      pcm[i] = static_cast<std::uint8_t>(std::lround(128 + level * v / 1.3));
    }
    return pcm;
  };
  // 220 Hz falling 100 dB a second for a third of a second: loops.
  const auto ringing = suggest_loops(tone(15000, 44100, 220, 100), 44100);
  ASSERT_FALSE(ringing.empty());
  EXPECT_LE(ringing.front().error, kWorstSeamError);
  // 7,350 Hz at 44.1 kHz: 6 samples a period, above 5 kHz.
  const auto high = suggest_loops(tone(3000, 44100, 44100 / 6.0, 0), 44100);
  ASSERT_FALSE(high.empty());
  EXPECT_EQ((high.front().end - high.front().start) % 6, 0u) << high.front().start << ".." << high.front().end;
  // Loud noise, then a sine 22 dB below it held for a second.
  std::mt19937 random(11);
  std::normal_distribution<double> gauss(0, 57);
  std::vector<std::uint8_t> quiet(12000);
  for (std::size_t i = 0; i < quiet.size(); ++i) {
    const double v = i < 2000 ? gauss(random) : 6.4 * std::sin(2 * kPi * static_cast<double>(i) / 40);
    quiet[i] = static_cast<std::uint8_t>(std::lround(std::clamp(128 + v, 0.0, 255.0)));
  }
  const auto held = suggest_loops(quiet, 8000);
  ASSERT_FALSE(held.empty());
  EXPECT_GE(held.front().start, 2000u);
  EXPECT_LT(held.front().level, kQuietestLoop);
}

TEST(LoopFinder, SeamErrorInDecibels) {
  EXPECT_NEAR(seam_error_db(0.001), -30.0, 1e-9);
  EXPECT_NEAR(seam_error_db(0.1), -10.0, 1e-9);
  EXPECT_LT(seam_error_db(0), -100.0);
}

}  // namespace
}  // namespace korvex
