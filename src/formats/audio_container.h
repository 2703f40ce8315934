// Audio containers, known by their first bytes only. A headerless stream is
// never guessed at: a raw sample may begin with any bytes at all, and must
// then link as the raw sample it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace korvex {

class File;

enum class AudioContainer { Riff, Rifx, Aiff, Wave64, Flac, Ogg, Caf, Au, Mp3, Mp4 };

// The most leading bytes that the signature test looks at.
inline constexpr std::size_t kContainerSignatureBytes = 16;

// The container whose signature `head` begins with, or nullopt.
//   RIFF, RIFX, RF64, BW64 with WAVE at 8; FORM with AIFF or AIFC at 8; the
//   Wave64 GUID; fLaC; OggS; caff; .snd; an ID3v2 header (an MP3); "ftyp"
//   at 4 (MP4 and M4A, which the tool cannot decode).
std::optional<AudioContainer> audio_container(std::span<const std::uint8_t> head);

// Whether the file ends before the sample data that its container declares:
// a data chunk that runs past the end, a missing data chunk, an Ogg stream
// without its last page. Looks at the container's own fields only.
bool container_is_cut(File& file, AudioContainer container, std::uint64_t length);

// Whether the container states its frame count, so that decoding fewer
// frames means the data were cut. An MP3's length is what decodes.
bool container_declares_frames(AudioContainer container);

}  // namespace korvex
