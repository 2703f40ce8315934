// --trim and --normalize over a tone's 8-bit values: where its sound is,
// and the scale that brings its peak to full scale.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace korvex {

// Where a tone's sound is: its values seen in order, the first and one past
// the last that is not the midpoint (0x80).
class SoundExtent {
 public:
  void see(std::span<const std::uint8_t> values);
  std::uint64_t seen() const { return at_; }
  std::optional<std::uint64_t> first() const { return first_; }
  std::uint64_t end() const { return end_; }

 private:
  std::uint64_t at_ = 0;
  std::optional<std::uint64_t> first_;
  std::uint64_t end_ = 0;
};

// The stretch --trim keeps: from the first sound to the end of the last,
// but never less than the loop (start, one past its end) where it lies
// inside the values. Its first value and its length; a length of 0 for a
// tone without sound or loop.
struct Stretch {
  std::uint64_t lead = 0;
  std::uint64_t size = 0;
};
Stretch trimmed(const SoundExtent& sound, std::optional<std::pair<std::uint64_t, std::uint64_t>> loop);

// The scale that --normalize gives values whose largest magnitude is
// `peak`: 1 / peak, or 1 for silence.
double normalising_scale(double peak);

}  // namespace korvex
