// The page of a bank: NAME.HTM, one self-contained HTML file that shows
// every tone's waveform and loop and plays it, once or looping as the
// driver does. It opens from the disk in any current browser and asks for
// nothing from outside: each tone's data travel in the page as an 8-bit WAV
// file, its waveform as inline SVG.
#pragma once

#include <string_view>

#include "core/run.h"
#include "formats/pzi_header.h"
#include "platform/file.h"

namespace korvex {

// The columns of a waveform: its min/max envelope has this many, whatever
// the tone's length, so that the page stays small.
inline constexpr std::size_t kWaveColumns = 256;

// Writes BASE_NAME.HTM for `bank`, read from `bank_file` (open), which is
// shown as `bank_name`.
void write_bank_page(Run& run, File& bank_file, std::string_view base_name, std::string_view bank_name,
                     const PziBank& bank);

}  // namespace korvex
