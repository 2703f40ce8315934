// 8-bit PCM data in its two sign conventions. A .PZI data area is
// offset-binary (silence 0x80); sample files (.PC8, .FPV), the .P86 data
// area and the samples named in link lists are two's complement (silence
// 0x00), except samples marked /PP, which are offset-binary already.
// flip_sign turns one into the other and is its own inverse.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace korvex {

class File;

enum class PcmForm : std::uint8_t { PN = 0, PP = 1 };

// PCM data move in chunks of 1 MiB: large enough that a copy runs at the
// speed of the file system, small enough that memory stays flat.
inline constexpr std::size_t kCopyChunk = 1024 * 1024;

constexpr std::uint8_t flip_sign(std::uint8_t value) { return static_cast<std::uint8_t>(value ^ 0x80); }

// flip_sign over a whole block, in place.
void flip_sign_block(std::span<std::uint8_t> data);

// Appends everything from the source's position to its end to the target,
// converted unless `form` is /PP, in chunks of up to `chunk` bytes of
// `buffer`. A failed read ends with ERR_READ, a failed write with ERR_WRITE.
void copy_pcm(File& source, File& target, std::span<std::uint8_t> buffer, std::size_t chunk,
              PcmForm form);

// Takes PCM bytes chunk by chunk. The chunk lies in a work buffer, which
// the sink may change in place (to flip it); it ends the run itself when
// the bytes cannot be stored.
using PcmSink = std::function<void(std::span<std::uint8_t>)>;

// Reads exactly `count` bytes from the source's position and hands them to
// `sink` chunk by chunk. Returns false when the source ends before them,
// after handing over what it had; a failed read ends with ERR_READ.
bool read_pcm_exact(File& source, std::span<std::uint8_t> buffer, std::uint64_t count, const PcmSink& sink);

}  // namespace korvex
