// Command L: builds a .PZI bank from an .LFI or .LZI list of sample files.
#pragma once

#include <string_view>

#include "shell/run.h"

namespace korvex {

void cmd_link(Run& run, std::string_view file_name, std::string_view command_word);

}  // namespace korvex
