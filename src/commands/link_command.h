// Command L: builds a .PZI bank from an .LFI or .LZI list of sample files,
// then writes the definition file that the option letter asks for.
#pragma once

#include <string_view>

#include "core/run.h"

namespace korvex {

void cmd_link(Run& run, std::string_view file_name, char option);

}  // namespace korvex
