#include "cli/cli.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  korvex::ensure_standard_descriptors();
  korvex::remove_partial_outputs_on_signals();
  const auto arguments = korvex::command_line_arguments(argc, argv);
  korvex::StdoutConsole console(korvex::console_options_from_environment());
  return korvex::korvex_main(arguments, console);
}
