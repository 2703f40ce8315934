// Audio containers, known by their first bytes only. A headerless stream is
// never guessed at: a raw sample may begin with any bytes at all, and must
// then link as the raw sample it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <string_view>

namespace korvex {

class File;

enum class AudioContainer {
  Riff, Rifx, Aiff, Wave64, Flac, Ogg, Caf, Au, Mp3, Mp4,
  // The sample formats of the DOS and Amiga era and their kin.
  Voc, Svx, Ircam, Nist, Paf, Avr, Xi, Pvf, Mat5, Wve
};

// The most leading bytes that the signature test looks at.
inline constexpr std::size_t kContainerSignatureBytes = 24;

// The container whose signature `head` begins with, or nullopt.
//   RIFF, RIFX, RF64, BW64 with WAVE at 8; FORM with AIFF or AIFC at 8; the
//   Wave64 GUID; fLaC; OggS; caff; .snd; an ID3v2 header (an MP3); "ftyp"
//   at 4 (MP4 and M4A, which the tool cannot decode); "Creative Voice
//   File" and 0x1A (VOC); FORM with 8SVX or 16SV at 8 (IFF); an IRCAM
//   magic number; "NIST_1A" and a line end; " paf" or "fap "; "2BIT"
//   (AVR); "Extended Instrument: " (XI); "PVF1" and a line end; "MATLAB 5.0
//   MAT-file"; "ALawSoundFile**" (Psion WVE). All are longer, or more
//   particular, than what a raw 8-bit sample plausibly starts with.
std::optional<AudioContainer> audio_container(std::span<const std::uint8_t> head);

// A loop that the container keeps where libsndfile does not look: a FLAC file's WAV
// smpl chunk kept as foreign metadata (an APPLICATION "riff" block, as
// flac --keep-foreign-metadata writes it). Start, and one past its last
// frame; nullopt when there is none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> container_loop(File& file, AudioContainer container,
                                                                       std::uint64_t length);

// Whether a file's name says it is audio (.WAV, .AIFF, .FLAC, .MP3 and the
// other extensions of audio files, in any case): such a file that links as
// a raw sample is worth a word.
bool has_audio_extension(std::string_view name);

// Whether a file's name says MPEG audio: .MP3, .MP2, .MP1 or .MPA, in any
// case.
bool has_mpeg_extension(std::string_view name);

// Where an MPEG audio stream (an MP3) without an ID3v2 tag begins, or
// nullopt when the file is none. Its first frame carrying an encoder's
// Xing, Info or VBRI tag makes a file one whatever its name. Without such a
// tag only a file named as MPEG audio is one, when behind any run of zero
// bytes at its start stands an ID3v2 tag, or two frame headers follow each
// other at the lengths their headers give (one is enough when its frame is
// the whole file, which decodes to that frame's samples): a
// periodic raw sample can repeat a look-alike header at any distance, so
// frames alone are no evidence. `head` is the file's first bytes, so that
// most files are ruled out without a read.
std::optional<std::uint64_t> mpeg_audio_stream_start(File& file, std::uint64_t length,
                                                     std::span<const std::uint8_t> head, std::string_view name);

// Whether the file ends before the sample data that its container declares:
// a data chunk that runs past the end, a missing data chunk, an Ogg stream
// without its last page. Looks at the container's own fields only.
bool container_is_cut(File& file, AudioContainer container, std::uint64_t length);

// The frame count of a compressed WAV file (ADPCM, say: any format but PCM
// and IEEE float, plain or extensible) as its fact chunk states it; its
// decoder may give a few frames of padding beyond it. nullopt for any other
// file.
std::optional<std::uint64_t> stated_frame_count(File& file, AudioContainer container, std::uint64_t length);

// Where a container's sound ends before the file does (one past a VOC's
// terminator, with bytes after it): the decoder is shown no more.
std::optional<std::uint64_t> sound_end(File& file, AudioContainer container, std::uint64_t length);

}  // namespace korvex
