// The page of a bank: NAME.HTM, one self-contained HTML file where a bank's
// loops are made. It shows every tone's numbers and waveform, plays each
// tone once or looping as the driver does, and edits, suggests and saves
// loops; it opens from the disk in any current browser and asks for nothing
// from outside. The bank's whole file travels in it (so that Save bank can
// give it back with only the loop fields changed), with each tone's
// suggested loops from the loop finder. Its template, style sheet and
// scripts are in src/page/.
#pragma once

#include <string_view>

#include "core/run.h"
#include "formats/pzi_header.h"
#include "platform/file.h"

namespace korvex {

// Writes BASE_NAME.HTM for `bank`, read from `bank_file` (open), which is
// shown as `bank_name`.
void write_bank_page(Run& run, File& bank_file, std::string_view base_name, std::string_view bank_name,
                     const PziBank& bank);

}  // namespace korvex
