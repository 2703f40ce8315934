#include "cli/cli.h"
#include "core/language.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const bool stdout_closed = korvex::ensure_standard_descriptors();
  korvex::remove_partial_outputs_on_signals();
  const auto arguments = korvex::command_line_arguments(argc, argv);
  // Japanese as the original speaks it, or English where the user's
  // language is another.
  korvex::msg::set_language(korvex::choose_language(korvex::language_environment()));
  // A run whose standard output was closed cannot show what it did: it
  // fails at its first text, before any file is written.
  const korvex::ConsoleOptions options = korvex::console_options_from_environment();
  korvex::StdoutConsole console(options, stdout_closed);
  // Standard error gets no colour: it is most often a log.
  korvex::StderrConsole errors(korvex::ConsoleOptions{options.charset, false});
  return korvex::korvex_main(arguments, console, &errors);
}
