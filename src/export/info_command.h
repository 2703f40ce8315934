// Command I: the table of a .PZI bank's tones, then the definition file
// that the second letter of the command word asks for.
#pragma once

#include <string>
#include <string_view>

#include "formats/pzi_header.h"
#include "shell/run.h"

namespace korvex {

// "@%03d:%08lX %08lX %08lX %08lX %5uHz\n": number, top, size, loops, rate.
std::string format_tone_row(std::size_t n, const ToneEntry& tone);

void cmd_info(Run& run, std::string_view file_name, std::string_view command_word);

}  // namespace korvex
