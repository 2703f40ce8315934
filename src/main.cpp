#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/console.h"
#include "platform/output_file.h"

int main(int argc, char** argv) {
  korvex::ensure_standard_descriptors();
  korvex::remove_partial_outputs_on_signals();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  korvex::StdoutConsole console(korvex::console_options_from_environment());
  return korvex::korvex_main(arguments, console);
}
