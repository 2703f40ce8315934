// Tones of the kinds that banks are made of, synthesised here (8-bit, the
// bank's convention), for the loop finder's tests and its benchmark; and
// the exhaustive search that the finder is measured against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvex::test {

struct TestTone {
  std::string name;
  int rate;
  std::vector<std::uint8_t> pcm;
  bool steady;  // has a part worth looping
};

// Every kind, each a few thousand samples long: vowels, plucks, basses
// below 60 Hz, pads with noise, FM bells, beating partials, organ, flute and
// strings with vibrato, a choir, a sine, a saw; and a kick, noise and a
// tone that decays to silence, which have no steady part.
std::vector<TestTone> test_tones();

// The seam is judged over the 64 samples before the start and the end.
inline constexpr std::size_t kWindow = 64;

// sum (a - b)^2 / sum (a^2 + b^2) over those samples, a before the start, b
// before the end, about the midpoint (as many as there are before a start
// nearer the tone's first sample).
double seam_error_of(const std::vector<std::uint8_t>& pcm, std::size_t start, std::size_t end);

struct Reference {
  std::uint32_t start = 0, end = 0;
  double error = 1;
  bool found = false;
};

// The RMS of the tone's loudest stretch, as the finder takes it, and of
// the values from..to.
double loudest_rms(const std::vector<std::uint8_t>& pcm);
double rms(const std::vector<std::uint8_t>& pcm, std::size_t from, std::size_t to);

// The least seam error over every loop of `pcm` that starts at kWindow or
// later, at least `shortest` long and at least `quietest` of the tone's
// loudest stretch in level (as the finder measures both); every start and
// end, the cross terms of each length as running sums.
Reference best_seam(const std::vector<std::uint8_t>& pcm, std::size_t shortest, double quietest);

}  // namespace korvex::test
