// Commands U and UF: split a .PZI bank into TEMP_nnn.PC8 or TEMP_nnn.FPV files.
#pragma once

#include <string_view>

#include "shell/run.h"

namespace korvex {

void cmd_unlink(Run& run, std::string_view file_name, std::string_view command_word);

}  // namespace korvex
