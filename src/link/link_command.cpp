#include "link/link_command.h"

namespace korvex {

void cmd_link(Run&, std::string_view, std::string_view) {}

}  // namespace korvex
