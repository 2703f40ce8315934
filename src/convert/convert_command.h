// Commands C and CZ: a .P86 bank to .PZI and back. The header of the target
// is built from the source's slots; the whole data area is copied behind it
// with every byte's sign flipped, so byte t of the one data area becomes
// byte t of the other.
#pragma once

#include <span>
#include <string_view>

#include "shell/run.h"

namespace korvex {

// PZI slots from P86 slots 0 to 127: top = start − 1552, no loop, 16540 Hz.
// A tone in slots 128 to 255 gives one warning (such tones are not
// converted, though their data are copied). A tone whose start lies inside
// the header ends with ERR_BAD_P86.
void p86_to_pzi_entries(std::span<const std::uint8_t> p86, std::span<std::uint8_t> pzi, Console& console);

// P86 slots from PZI tones 0 to 127: start = top + 1552. Sizes that would
// take the bank past 16,777,215 bytes end with ERR_P86_OVERFLOW.
void pzi_to_p86_entries(std::span<std::uint8_t> p86, std::span<const std::uint8_t> pzi);

void cmd_convert(Run& run, std::string_view file_name, std::string_view command_word);

}  // namespace korvex
