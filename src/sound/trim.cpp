#include "sound/trim.h"

#include <algorithm>

namespace korvex {

void SoundExtent::see(std::span<const std::uint8_t> values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == 0x80) continue;
    if (!first_) first_ = at_ + i;
    end_ = at_ + i + 1;
  }
  at_ += values.size();
}

Stretch trimmed(const SoundExtent& sound, std::optional<std::pair<std::uint64_t, std::uint64_t>> loop) {
  std::uint64_t from = sound.first().value_or(sound.seen()), to = sound.first() ? sound.end() : 0;
  // The trim stops at the loop: its start and its end stay in the tone.
  if (loop && loop->first < loop->second && loop->second <= sound.seen()) {
    from = std::min(from, loop->first);
    to = std::max(to, loop->second);
  }
  if (from >= to) return {};
  return {from, to - from};
}

double normalising_scale(double peak) { return peak > 0 ? 1.0 / peak : 1.0; }

}  // namespace korvex
