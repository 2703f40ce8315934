// Audio files made by the tests themselves, through libsndfile, and read
// back from what the tool writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex::test {

struct AudioFormat {
  using Loop = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  AudioFormat(int format_, int channels_ = 1, int rate_ = 22050, Loop loop_ = std::nullopt)
      : format(format_), channels(channels_), rate(rate_), loop(loop_) {}
  int format;  // SF_FORMAT_* container | encoding
  int channels;
  int rate;
  Loop loop;  // instrument loop start, end
};

// Writes interleaved frames given as doubles (exact for integer encodings
// when they are multiples of the step).
std::string make_audio(const AudioFormat& format, const std::vector<double>& samples);
// Writes the data bytes as they are stored (8-bit files).
std::string make_audio_raw(const AudioFormat& format, const std::string& bytes);
// Writes interleaved 32-bit values, left-aligned (24-bit files take the top three bytes).
std::string make_audio_int(const AudioFormat& format, const std::vector<int>& samples);
// Writes interleaved 16-bit values.
std::string make_audio16(const AudioFormat& format, const std::vector<short>& samples);

struct AudioRead {
  int rate = 0;
  int channels = 0;
  std::int64_t frames = 0;
  int format = 0;
  std::string raw;  // the data bytes as stored
  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
};
AudioRead read_audio(const std::string& bytes);

}  // namespace korvex::test
