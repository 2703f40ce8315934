/*
 * Moves PCM bytes from files or memory in chunks no larger than a buffer the caller lends, turning
 * each byte's top bit where asked. read_pcm() hands the chunks to a sink, while BlockWriter
 * gathers them in its stage and writes that out each time it fills. Whoever uses a BlockWriter
 * must call finish() after the last bytes, or those still in the stage are not written. Failed
 * reads and writes go to fatal_error(), not to the return value.
 */
#include "formats/pcm.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/file_lookup.h"
#include "platform/file.h"
#include "platform/processor.h"

namespace korvex {
namespace {

// The loops, written once; each of their callers below is built for its
// own processor, and the compiler vectorises them to its widest steps.
inline void copy_flipped_loop(std::uint8_t* __restrict to, const std::uint8_t* __restrict from, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) to[i] = flip_sign(from[i]);
}

inline void flip_in_place_loop(std::uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) data[i] = flip_sign(data[i]);
}

// Call only when use_avx2() is true.
KORVEX_AVX2 void copy_flipped_avx2(std::uint8_t* __restrict to, const std::uint8_t* __restrict from, std::size_t n) {
  copy_flipped_loop(to, from, n);
}

KORVEX_AVX2 void flip_in_place_avx2(std::uint8_t* data, std::size_t n) { flip_in_place_loop(data, n); }

bool use_avx2() {
  // The processor is asked once, on the first call.
  static const bool avx2 = processor_runs_avx2();
  return avx2;
}

// Copies `from` to `to` (of the same size, not overlapping), each byte's
// top bit turned.
void copy_flipped(std::uint8_t* __restrict to, const std::uint8_t* __restrict from, std::size_t n) {
  if (use_avx2()) return copy_flipped_avx2(to, from, n);
  copy_flipped_loop(to, from, n);
}

// The same in place.
void flip_in_place(std::uint8_t* data, std::size_t n) {
  if (use_avx2()) return flip_in_place_avx2(data, n);
  flip_in_place_loop(data, n);
}

}  // namespace

void flip_sign_block(std::span<std::uint8_t> data) { flip_in_place(data.data(), data.size()); }

// True when `count` bytes were read, or, without a count, at the end of the source. With a count
// of 100, a buffer of 64 and 80 bytes there, the sink gets 64, then 16, and the result is false.
// An empty `buffer` would never advance.
bool read_pcm(File& source, std::uint64_t offset, std::optional<std::uint64_t> count, std::span<std::uint8_t> buffer,
              const PcmSink& sink) {
  std::uint64_t left = count.value_or(~std::uint64_t{0});
  std::uint64_t at = offset;
  while (left > 0) {
    // Whole chunks, but no further than the bytes wanted.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    const auto n = source.read_at(at, buffer.first(want));
    if (!n) fatal_error(ERR_READ, Detail::file(source.label()));
    // A source that ends exactly on a chunk gives one more read of 0 bytes, which the sink does
    // not see.
    if (*n > 0) sink(buffer.first(*n));
    at += *n;
    left -= *n;
    if (*n < want) return !count;
  }
  return true;
}

BlockWriter::BlockWriter(File& out, std::span<std::uint8_t> stage, std::span<const std::uint8_t> header)
    : out_(out), stage_(stage) {
  if (!out_.has_room(header.size())) fatal_error(ERR_WRITE, Detail::file(out_.label()), write_hint(out_));
  put(header);
}

// With 6 of 8 stage bytes used, 5 new ones go in as 2, a write of all 8, then 3.
void BlockWriter::put(std::span<const std::uint8_t> data, bool flip) {
  while (!data.empty()) {
    const std::size_t n = std::min(data.size(), stage_.size() - used_);
    if (flip) {
      copy_flipped(stage_.data() + used_, data.data(), n);
    } else {
      std::memcpy(stage_.data() + used_, data.data(), n);
    }
    used_ += n;
    data = data.subspan(n);
    // Emptying a full stage at once leaves room for the next copy or read.
    if (used_ == stage_.size()) finish();
  }
}

// Reads straight into the free part of the stage; the result follows the same rule as read_pcm().
bool BlockWriter::put_from(File& source, std::uint64_t offset, std::optional<std::uint64_t> count, bool flip) {
  std::uint64_t left = count.value_or(~std::uint64_t{0});
  std::uint64_t at = offset;
  while (left > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(stage_.size() - used_, left));
    const auto n = source.read_at(at, stage_.subspan(used_, want));
    if (!n) fatal_error(ERR_READ, Detail::file(source.label()));
    // Only the new bytes: those before them in the stage are already in their final form.
    if (flip) flip_in_place(stage_.data() + used_, *n);
    used_ += *n;
    at += *n;
    left -= *n;
    if (used_ == stage_.size()) finish();
    // Tested last, so that the bytes of a short read are counted and kept.
    if (*n < want) return !count;
  }
  return true;
}

void BlockWriter::finish() {
  if (used_ > 0 && !out_.write(stage_.first(used_))) fatal_error(ERR_WRITE, Detail::file(out_.label()), write_hint(out_));
  // A second call in a row therefore writes nothing.
  used_ = 0;
}

// Copies to the end of the source, flipping for every form but PP. The caller still has to finish
// `target`.
void copy_pcm(File& source, std::uint64_t offset, BlockWriter& target, PcmForm form) {
  target.put_from(source, offset, std::nullopt, form != PcmForm::PP);
}

}  // namespace korvex
