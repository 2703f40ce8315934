#include <string>
#include <vector>

#include "platform/console.h"
#include "cli/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  korvex::StdoutConsole console(korvex::console_options_from_environment());
  return korvex::korvex_main(arguments, console);
}
