// The state of one run: the work buffers, the tone-used flags and the
// console. The entry makes one Run and hands it to the command; nothing else
// is shared, so commands can run side by side in one process.
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "platform/console.h"
#include "platform/file.h"

namespace korvex {

// A bank holds tones 0 to 127.
inline constexpr std::size_t kToneCount = 128;

// A page-aligned buffer whose bytes are not cleared: its pages are touched
// only as far as a copy uses them, so a command that moves no data pays
// nothing for it. The kernel copies file data to and from it fastest.
// Buffers of runs that have ended are kept for the next run of the same
// process (the fuzzers and the tests run thousands), a few at most.
class CopyBuffer {
 public:
  static constexpr std::size_t kAlignment = 4096;
  explicit CopyBuffer(std::size_t size) : data_(take(size), Free{size}), size_(size) {}
  CopyBuffer(CopyBuffer&&) = default;
  CopyBuffer& operator=(CopyBuffer&&) = default;
  operator std::span<std::uint8_t>() const { return {data_.get(), size_}; }

 private:
  struct Free {
    std::size_t size = 0;
    void operator()(std::uint8_t* p) const;
  };
  static std::uint8_t* take(std::size_t size);
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_;
};

struct WorkBuffers {
  // One copy chunk, a multiple of the alignment: 256 KiB moves data as fast
  // as larger chunks and costs fewer page faults.
  static constexpr std::size_t kCopyBufferSize = 256 * 1024;
  static constexpr std::size_t kPziHeaderSize = 2400;  // holds the 2336-byte header
  static constexpr std::size_t kP86HeaderSize = 1616;  // holds the 1552-byte header

  // Allocated in this order; std::bad_alloc when memory is short.
  CopyBuffer copy_buffer = CopyBuffer(kCopyBufferSize);
  // Where output gathers into whole blocks before it is written.
  CopyBuffer stage_buffer = CopyBuffer(kCopyBufferSize);
  std::vector<std::uint8_t> pzi_header = std::vector<std::uint8_t>(kPziHeaderSize);
  std::vector<std::uint8_t> p86_header = std::vector<std::uint8_t>(kP86HeaderSize);
};

// How the link's options (--normalize, --dither, --trim) process the audio
// files it links; all off unless asked, and never applied to .FPV or raw
// samples.
// The length of a loop's crossfade: samples, or milliseconds at the rate
// the tone is stored at.
struct CrossfadeLength {
  std::uint32_t count = 0;
  bool milliseconds = false;
};

struct AudioProcessing {
  bool normalize = false;  // scaled so that the peak reaches full scale
  bool dither = false;     // TPDF dither in the 8-bit step
  bool trim = false;       // leading and trailing silence dropped
  bool autoloop = false;   // a tone without a loop given the best one found
  std::optional<CrossfadeLength> crossfade;  // the loop's seam crossfaded
};

// 1 where the tone is defined in the bank being built or read.
using ToneUsedTable = std::array<std::uint8_t, kToneCount>;

struct Run {
  explicit Run(Console& out) : console(out) {}
  Console& console;
  WorkBuffers buffers;
  ToneUsedTable tone_used{};
  AudioProcessing processing;
  // The listing goes out as JSON, and the console shows nothing else.
  bool json = false;
  // Every file the run has read or written: none of them may be replaced
  // by a later output of the same run.
  std::vector<FileId> files_seen;
  // Handles on the files the run committed, held to its end, so that their
  // identities stay theirs.
  std::vector<File> committed;
  // The folders the look-ups of this run have read.
  DirectoryCache directories;

  void remember(const File& file) { files_seen.push_back(file.id()); }
};

}  // namespace korvex
