// Command I: the table of a .PZI bank's tones, then the definition file
// that the option letter asks for.
#pragma once

#include <string>
#include <string_view>

#include "core/run.h"
#include "formats/pzi_header.h"
#include "formats/tone.h"

namespace korvex {

// "@%03d:%08lX %08lX %08lX %08lX %5uHz\n": number, top, size, loops, rate.
std::string format_tone_row(std::size_t n, const ToneEntry& tone);

// The listing for a script: {"bank", "format", "data_size", "tones": [{"number",
// "top", "size", "rate", "loop_start", "loop_end", "duration_ms"}]}, a loop
// point without one as null.
std::string format_json_listing(std::string_view bank_name, const PziBank& bank, std::uint64_t data_size);

void cmd_info(Run& run, std::string_view file_name, char option);

}  // namespace korvex
