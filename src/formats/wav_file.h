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

}  // namespace korvex
