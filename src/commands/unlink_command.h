// Commands U, UF and UW: split a .PZI bank into TEMP_nnn.PC8, TEMP_nnn.FPV
// or TEMP_nnn.WAV files, one per tone, in the current directory.
#pragma once

#include <string_view>

#include "core/run.h"

namespace korvex {

void cmd_unlink(Run& run, std::string_view file_name, char option);

}  // namespace korvex
