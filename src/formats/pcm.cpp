#include "formats/pcm.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "core/errors.h"

namespace korvex {

void flip_sign_block(std::span<std::uint8_t> data) {
  constexpr std::uint64_t kTopBits = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data.data() + i, 8);
    word ^= kTopBits;
    std::memcpy(data.data() + i, &word, 8);
  }
  for (; i < data.size(); ++i) data[i] = flip_sign(data[i]);
}

void copy_pcm(File& source, File& target, std::span<std::uint8_t> buffer, std::size_t chunk,
              PcmForm form) {
  const auto block = buffer.first(std::min(chunk, buffer.size()));
  while (true) {
    const auto n = source.read(block);
    if (!n) fatal_error(ERR_READ);
    if (*n == 0) return;
    const auto data = block.first(*n);
    if (form != PcmForm::PP) flip_sign_block(data);
    if (!target.write(data)) fatal_error(ERR_WRITE);
  }
}

bool read_pcm_exact(File& source, std::span<std::uint8_t> buffer, std::uint64_t count, const PcmSink& sink) {
  const auto block = buffer.first(std::min(kCopyChunk, buffer.size()));
  while (count > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size()));
    const auto n = source.read(block.first(want));
    if (!n) fatal_error(ERR_READ);
    if (*n > 0) sink(block.first(*n));
    if (*n < want) return false;
    count -= want;
  }
  return true;
}

}  // namespace korvex
