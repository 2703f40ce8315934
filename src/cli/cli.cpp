#include "cli/cli.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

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

// The words of the command line, and apart from them the long options,
// which may stand anywhere.
struct CommandLine {
  std::vector<std::string> words;
  std::vector<std::string> options;
};

CommandLine split_options(std::span<const std::string> arguments) {
  CommandLine line;
  for (const std::string& argument : arguments) {
    (argument.size() > 2 && argument.starts_with("--") ? line.options : line.words).push_back(argument);
  }
  return line;
}

// The link's options; false for one that is unknown or given to another command.
bool take_options(const CommandLine& line, const Command& command, AudioProcessing& processing) {
  for (const std::string& option : line.options) {
    if (command.letter != 'L') return false;
    if (option == "--normalize") {
      processing.normalize = true;
    } else if (option == "--dither") {
      processing.dither = true;
    } else if (option == "--trim") {
      processing.trim = true;
    } else {
      return false;
    }
  }
  return true;
}

int run_command(std::span<const std::string> all_arguments, Console& console) {
  show_banner(console);
  const CommandLine line = split_options(all_arguments);
  const std::vector<std::string>& arguments = line.words;
  if (arguments.size() < 2) {
    show_usage(console);
    return line.options.empty() ? 0 : 1;
  }
  // A word that names no command is a mistake a script must notice, and so
  // is an option that no command takes.
  const Command* command = find_command(arguments[0]);
  AudioProcessing processing;
  if (command == nullptr || !take_options(line, *command, processing)) {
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
  run->processing = processing;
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
