#include "export/unlink_command.h"

namespace korvex {

void cmd_unlink(Run&, std::string_view, std::string_view) {}

}  // namespace korvex
