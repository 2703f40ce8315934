// Audio containers, known by their first bytes only. A headerless stream is
// never guessed at: a raw sample may begin with any bytes at all, and must
// then link as the raw sample it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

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

// Whether a file's name says it is audio (.WAV, .AIFF, .FLAC, .MP3 and the
// other extensions of audio files, in any case): such a file that links as
// a raw sample is worth a word.
bool has_audio_extension(std::string_view name);

// An MPEG audio stream (an MP3) without an ID3v2 tag, known by its frames:
// a valid frame header at offset 0 whose frame carries a Xing, Info or VBRI
// tag, or four valid frame headers in a row, each where the one before puts
// it. A raw sample with one or two look-alike headers is no stream.
// `head` is the file's first bytes, so that most files are ruled out
// without a read.
bool is_mpeg_audio_stream(File& file, std::uint64_t length, std::span<const std::uint8_t> head);

// Whether the file ends before the sample data that its container declares:
// a data chunk that runs past the end, a missing data chunk, an Ogg stream
// without its last page. Looks at the container's own fields only.
bool container_is_cut(File& file, AudioContainer container, std::uint64_t length);

// Whether the container states its frame count, so that decoding fewer
// frames means the data were cut. An MP3's length is what decodes.
bool container_declares_frames(AudioContainer container);

// The frame count of a compressed WAV file (ADPCM, say: any format but PCM
// and IEEE float, plain or extensible) as its fact chunk states it; its
// decoder may give a few frames of padding beyond it. nullopt for any other
// file.
std::optional<std::uint64_t> stated_frame_count(File& file, AudioContainer container, std::uint64_t length);

}  // namespace korvex
