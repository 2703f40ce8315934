#include "cli/cli.h"

#include <memory>
#include <new>

#include "cli/command_table.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/run.h"

namespace korvex {
namespace {

void show_banner(Console& console) {
  console.text(msg::kBannerName);
  console.text(msg::kBannerVersion);
  console.text(msg::kBannerCredit);
  console.text(msg::kBannerDate);
}

void dispatch(Run& run, const Command& command, const std::string& command_word, const std::string& file_name) {
  command.handler(run, file_name, command_option(command, command_word));
}

}  // namespace

void show_usage(Console& console) {
  console.text(msg::kUsage1);
  console.text(msg::kUsage2);
  console.text(msg::kUsage3);
}

namespace {

int run_command(std::span<const std::string> arguments, Console& console) {
  show_banner(console);
  if (arguments.size() < 2) {
    show_usage(console);
    return 0;
  }
  // A word that names no command is a mistake a script must notice.
  const Command* command = find_command(arguments[0]);
  if (command == nullptr) {
    show_usage(console);
    return 1;
  }
  std::unique_ptr<Run> run;
  try {
    run = std::make_unique<Run>(console);
  } catch (const std::bad_alloc&) {
    console.text(msg::kNoWorkMemory);
    return 1;
  }
  try {
    dispatch(*run, *command, arguments[0], arguments[1]);
  } catch (const FatalError& error) {
    print_error_line(console, error);
    return 1;
  }
  return 0;
}

}  // namespace

int korvex_main(std::span<const std::string> arguments, Console& console) {
  try {
    return run_command(arguments, console);
  } catch (const ConsoleWriteFailed&) {
    // Nothing more can be said; the outputs in flight are gone already.
    return 1;
  }
}

}  // namespace korvex
