// WAV files as the unlink writes them: mono, 8-bit unsigned PCM (the bank's
// own bytes), at the tone's rate, with a smpl chunk holding one forward
// loop when the tone's loop lies inside its data. The layout is the one
// that common audio libraries write, byte for byte.
#pragma once

#include "formats/sample_table.h"

namespace korvex {

// A looped tone whose loop is not a stretch of its data gets no loop and a
// warning.
const SampleWriter& wav_writer();

// The room that everything in front of a tone's data takes at most.
inline constexpr std::size_t kWavHeaderRoom = 128;

// Everything in front of a tone's data (RIFF, WAVE, fmt, the smpl chunk of
// its loop when `loop`, the data chunk's own header): its length. The data
// follow as the bank holds them, padded to an even length.
std::size_t build_wav_header(std::span<std::uint8_t, kWavHeaderRoom> header, const ToneEntry& tone, bool loop);

}  // namespace korvex
