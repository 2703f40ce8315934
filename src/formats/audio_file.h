// Audio files (WAV, AIFF, FLAC, Ogg and the other formats that libsndfile
// recognises by their content, never by the name) as samples: PCM bytes in
// the .PZI convention (offset-binary, silence 0x80), a rate and loop
// points. The only module that uses libsndfile.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "formats/pcm.h"

namespace korvex {

class File;

struct AudioLoop {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // one past the last sample of the loop
};

class AudioDecoder {
 public:
  // nullopt when the file is not an audio file: it is then read as a raw
  // sample or an .FPV file. A file that is recognised but cannot be opened
  // ends with ERR_AUDIO, one whose rate a bank cannot store with
  // ERR_AUDIO_RATE; both name the file.
  static std::optional<AudioDecoder> open(File& file, std::string_view name);

  AudioDecoder(AudioDecoder&&) noexcept;
  AudioDecoder& operator=(AudioDecoder&&) noexcept;
  ~AudioDecoder();

  std::uint16_t rate() const;
  // The first forward loop of the file's instrument data, if any.
  std::optional<AudioLoop> loop() const;

  // Decodes every frame: channels are mixed to mono and each value rounded
  // to the nearest 8-bit step (clamped, no dither), and the bytes are handed
  // to `sink` in chunks of up to `buffer`'s size. Returns the frame count.
  // Data that end early or fail to decode end with ERR_AUDIO.
  std::uint32_t decode(std::span<std::uint8_t> buffer, const PcmSink& sink);

 private:
  struct Impl;
  explicit AudioDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Writes a mono 8-bit WAV file to `out`: `rate`, and a `smpl` chunk with one
// forward loop when `loop` is given. The PCM bytes (offset-binary, as a
// bank holds them) come through write(); finish() completes the header.
// A failed write ends with ERR_WRITE.
class WavWriter {
 public:
  WavWriter(File& out, std::uint16_t rate, std::optional<AudioLoop> loop);
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  void write(std::span<const std::uint8_t> pcm);
  void finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvex
