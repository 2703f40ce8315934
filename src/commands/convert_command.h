// Commands C and CZ: a .P86 bank to .PZI and back. The header of the target
// is built from the source's slots; the whole data area is copied behind it
// with every byte's sign flipped, so byte t of the one data area becomes
// byte t of the other.
#pragma once

#include <string_view>

#include "core/run.h"
#include "formats/p86_header.h"
#include "formats/pzi_header.h"

namespace korvex {

// PZI tones from P86 slots 0 to 127: top = start − 1552, no loop, the
// default rate. A tone in slots 128 to 255 gives one warning (such tones
// are not converted, though their data are copied). A tone whose start lies
// inside the header ends with ERR_BAD_P86.
PziBank p86_to_pzi_entries(const P86Bank& p86, Console& console);

// P86 slots from PZI slots 0 to 127, rate or not: start = top + 1552. Sizes
// that would take the bank past 16,777,215 bytes end with ERR_P86_OVERFLOW.
P86Bank pzi_to_p86_entries(const PziBank& pzi);

void cmd_convert(Run& run, std::string_view file_name, char option);

}  // namespace korvex
