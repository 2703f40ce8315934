// Commands C and CZ: .P86 to .PZI and back.
#pragma once

#include <string_view>

#include "shell/run.h"

namespace korvex {

void cmd_convert(Run& run, std::string_view file_name, std::string_view command_word);

}  // namespace korvex
