// The table of sample formats. Reading: the readers are asked in a fixed
// order (an audio container, an .FPV file, a raw sample) whether a file is
// their kind, and the first that says yes gives its tone and streams its
// PCM. Writing: one writer per kind of file the unlink makes. A new format
// is one file in formats/ and one row here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/run.h"
#include "formats/pcm.h"
#include "formats/tone.h"

namespace korvex {

class Console;
class File;

// How many leading bytes are read once when a sample is opened.
inline constexpr std::size_t kSampleHeadBytes = 64;

// What a link asks of an audio sample: the rate its tone is stored at (the
// list's rate, to which it is resampled), and its processing.
struct AudioRequest {
  std::optional<std::uint16_t> rate;
  AudioProcessing processing;
  std::uint8_t tone = 0;  // its number in the bank, which seeds its dither
  // Set by the link once the tone's loop is known (the file's, the one
  // found, or the list's): the loop, and how many samples before its end
  // are crossfaded into those before its start (0: none).
  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
  std::uint32_t crossfade = 0;
  // The 8-bit values the first pass decoded (all of them, before any
  // trim), kept for the second where they are the same (no dither) and the
  // run's budget holds them, so that the file is decoded once; the budget
  // (bytes left) is the link's.
  std::shared_ptr<const std::vector<std::uint8_t>> decoded;
  std::uint32_t decoded_lead = 0;  // where the linked stretch begins in them
  std::uint64_t* decode_budget = nullptr;
};

// A sample file opened for one pass: its length and its first bytes, read
// once, and the name that error lines give it.
struct SampleFile {
  File& file;
  std::string name;
  std::uint64_t length = 0;
  std::span<const std::uint8_t> head;  // the first min(length, kSampleHeadBytes) bytes
  // The first four characters as the list-line reader takes them (a CR is
  // skipped, NUL, LF and Ctrl-Z end them early), and whether that reader
  // met the end of the file with nothing stored. The FPV signature test and
  // the empty-file test both rest on this.
  std::string signature;
  bool signature_at_end = false;
  AudioRequest audio;  // for audio files; the other kinds take the list's rate as a label
  // Warnings about the sample that its reader leaves for the caller to show
  // (each names the sample), so that they stand on their own lines.
  std::vector<std::string> remarks;
};

// Reads the head and the signature of `file`, open at its start.
SampleFile open_sample(File& file, std::string_view name, std::span<std::uint8_t> head_buffer);

class SampleReader {
 public:
  virtual ~SampleReader() = default;
  virtual bool recognises(const SampleFile& sample) const = 0;
  // The tone as the file describes it: top, size, loops, rate and the
  // convention of the bytes that append_pcm reads. `list_kind` is 1
  // for an .LZI list, 0 for an .LFI list.
  virtual ToneEntry read_tone(SampleFile& sample, std::uint8_t list_kind, std::span<std::uint8_t> buffer,
                              Console& console) const = 0;
  // Whether the list's PCM form applies: decoded audio is in the bank's
  // convention whatever the list says.
  virtual bool takes_list_form() const { return true; }
  // Appends exactly `size` PCM bytes of the sample to `out`, turned to the
  // other convention when `flip`. Bytes that lie in the file as they are
  // (a raw sample, an .FPV file) are read straight into the output's stage;
  // decoded audio passes through `buffer`. A file that has fewer now ends
  // with ERR_READ (or ERR_AUDIO for audio) naming it.
  virtual void append_pcm(SampleFile& sample, std::uint32_t size, bool flip, std::span<std::uint8_t> buffer,
                          BlockWriter& out) const = 0;
};

// append_pcm for a sample whose `size` PCM bytes lie in the file from
// `offset` on.
void append_stored_pcm(SampleFile& sample, std::uint64_t offset, std::uint32_t size, bool flip, BlockWriter& out);

// The first reader that recognises the sample; raw samples take every file
// but an empty one (by the signature test), which ends with ERR_READ.
const SampleReader& sample_reader(const SampleFile& sample);

// The tone of a sample file open at its start, as a link's first pass
// reads it: the reader that recognises it decides.
ToneEntry read_sample_header(File& file, std::string_view name, std::uint8_t list_kind, std::span<std::uint8_t> buffer,
                             Console& console);

// A tone's bytes where they lie: a stretch of a bank file, in the bank's
// convention. They are read straight into the output's stage.
struct PcmSource {
  File& file;
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};

// Appends the tone's bytes to `writer`, flipped when `flip`; a bank that
// ends before them ends with ERR_READ naming it.
void put_tone(BlockWriter& writer, const PcmSource& pcm, bool flip);

class SampleWriter {
 public:
  virtual ~SampleWriter() = default;
  // ".PC8", ".FPV", ".WAV": the TEMP files' extension.
  virtual std::string_view extension() const = 0;
  // Writes the whole file of one tone to `out`: its header, if the kind has
  // one, then the tone's bytes, read from `pcm` straight into `stage`
  // (page-aligned) and written in whole blocks.
  virtual void write(File& out, std::span<std::uint8_t> stage, const ToneEntry& tone, Console& console,
                     const PcmSource& pcm) const = 0;
};

// The kinds of file the unlink writes, by the letter that selects them
// (the second letter of the command word; NUL for none).
const SampleWriter& sample_writer(char letter);

// Writes `header`, then the tone's bytes of `pcm` turned to the sample-file
// convention: a .PC8 file (no header) or an .FPV file.
void write_sample_file(File& out, std::span<std::uint8_t> stage, std::span<const std::uint8_t> header,
                       const PcmSource& pcm, const std::function<void()>& after_header = {});

}  // namespace korvex
