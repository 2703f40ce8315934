// Command I: the table of a .PZI bank's tones, then the definition file
// that the second letter of the command word asks for.
#pragma once

#include <string_view>

#include "shell/run.h"

namespace korvex {

void cmd_info(Run& run, std::string_view file_name, std::string_view command_word);

}  // namespace korvex
