#include "convert/convert_command.h"

namespace korvex {

void cmd_convert(Run&, std::string_view, std::string_view) {}

}  // namespace korvex
