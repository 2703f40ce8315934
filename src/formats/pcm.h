// 8-bit PCM data in its two sign conventions, and how it moves. A .PZI data
// area is offset-binary (silence 0x80); sample files (.PC8, .FPV), the .P86
// data area and the samples named in link lists are two's complement
// (silence 0x00), except samples marked /PP, which are offset-binary
// already. flip_sign turns one into the other and is its own inverse.
//
// Data move in large chunks through page-aligned buffers: each read is one
// positioned read of the bytes wanted, and every write starts at a page
// boundary of the output, and memory stays flat however large a bank is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace korvex {

class File;

enum class PcmForm : std::uint8_t { PN = 0, PP = 1 };

// The size of one chunk, and the alignment of the buffers and of the file
// offsets that reads and writes start at.
inline constexpr std::size_t kCopyChunk = 256 * 1024;
inline constexpr std::size_t kPageBytes = 4096;

// Silence in the bank's convention.
inline constexpr std::uint8_t kPcm8Silence = 0x80;

constexpr std::uint8_t flip_sign(std::uint8_t value) { return static_cast<std::uint8_t>(value ^ 0x80); }

// flip_sign over a whole block, in place.
void flip_sign_block(std::span<std::uint8_t> data);

// Takes PCM bytes chunk by chunk. The chunk lies in a work buffer, which
// the sink may change in place; it ends the run itself when the bytes
// cannot be stored.
using PcmSink = std::function<void(std::span<std::uint8_t>)>;

// Hands the bytes of `source` from `offset` on to `sink`: `count` of them,
// or all to the end of the file when `count` is nullopt, read into `buffer`
// a chunk at a time at their own offsets (the file's position is not
// used). Returns false when the file ends before `count` bytes, after
// handing over what it had; a failed read ends with ERR_READ.
bool read_pcm(File& source, std::uint64_t offset, std::optional<std::uint64_t> count, std::span<std::uint8_t> buffer,
              const PcmSink& sink);

// Output gathered in a page-aligned stage and written a whole stage at a
// time, so that every write but the last starts and ends on a page
// boundary. A file's header goes out with its first block; a disk without
// room for the header fails at once, with ERR_WRITE, where the header is
// written. A failed write ends with ERR_WRITE.
class BlockWriter {
 public:
  BlockWriter(File& out, std::span<std::uint8_t> stage, std::span<const std::uint8_t> header = {});
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Appends the bytes, turned to the other sign convention when `flip`.
  void put(std::span<const std::uint8_t> data, bool flip = false);
  // Appends `count` bytes of `source` from `offset` (all to its end when
  // nullopt), read straight into the stage and flipped there when `flip`.
  // Returns false when the file ends before `count` bytes; a failed read
  // ends with ERR_READ naming the file.
  bool put_from(File& source, std::uint64_t offset, std::optional<std::uint64_t> count, bool flip);
  // Writes what is gathered.
  void finish();

 private:
  File& out_;
  std::span<std::uint8_t> stage_;
  std::size_t used_ = 0;
};

// Appends everything of `source` from `offset` to its end to `target`,
// converted unless `form` is /PP.
void copy_pcm(File& source, std::uint64_t offset, BlockWriter& target, PcmForm form);

}  // namespace korvex
