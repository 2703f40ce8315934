// Audio files as samples: the containers of audio_container.h, decoded
// through libsndfile to 8-bit PCM in the .PZI convention (offset-binary,
// silence 0x80), with their rate and the first forward loop of their
// instrument data. The only module that uses libsndfile.
#pragma once

#include "formats/sample_table.h"

namespace korvex {

// Decodes every frame: channels are mixed to mono and each value rounded
// to the nearest 8-bit step (clamped, no dither). A file that cannot be
// decoded whole, was cut, or is an MP4 ends with ERR_AUDIO; one whose rate
// a bank cannot store with ERR_AUDIO_RATE; both name the file.
const SampleReader& audio_reader();

}  // namespace korvex
