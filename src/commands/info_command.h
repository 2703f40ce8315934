// Command I: the table of a .PZI bank's tones, then the definition file
// that the option letter asks for.
#pragma once

#include <string>
#include <string_view>

#include "core/run.h"
#include "formats/tone.h"

namespace korvex {

// "@%03d:%08lX %08lX %08lX %08lX %5uHz\n": number, top, size, loops, rate.
std::string format_tone_row(std::size_t n, const ToneEntry& tone);

void cmd_info(Run& run, std::string_view file_name, char option);

}  // namespace korvex
