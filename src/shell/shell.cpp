/*
 * Runs one command per call: banner first, then usage or the command itself. korvex_main() builds
 * the Run that the command works on, and dispatch() picks the command from the first argument and
 * passes the second as its file name. Failures travel up as FatalError and become an error line
 * and exit code 1.
 */
#include "shell/shell.h"

#include <memory>
#include <new>

#include "convert/convert_command.h"
#include "export/info_command.h"
#include "export/unlink_command.h"
#include "link/link_command.h"
#include "shell/errors.h"
#include "shell/messages.h"
#include "shell/run.h"

namespace korvex {
namespace {

void show_banner(Console& console) {
  console.text(msg::kBannerName);
  console.text(msg::kBannerVersion);
  console.text(msg::kBannerCredit);
  console.text(msg::kBannerDate);
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void dispatch(Run& run, const std::string& command_word, const std::string& file_name) {
  // Only the first letter counts, in either case: "l" and "Link" both reach cmd_link. An empty
  // word becomes '\0' and matches no command.
  switch (command_word.empty() ? '\0' : upper(command_word.front())) {
    case 'C': return cmd_convert(run, file_name, command_word);
    case 'I': return cmd_info(run, file_name, command_word);
    case 'L': return cmd_link(run, file_name, command_word);
    case 'U': return cmd_unlink(run, file_name, command_word);
    default: return;
  }
}

}  // namespace

void show_usage(Console& console) {
  console.text(msg::kUsage1);
  console.text(msg::kUsage2);
  console.text(msg::kUsage3);
}

int korvex_main(std::span<const std::string> arguments, Console& console) {
  show_banner(console);
  if (arguments.size() < 2) {
    show_usage(console);
    return 0;
  }
  // Declared outside the try so that it outlives it and dispatch() can use it.
  std::unique_ptr<Run> run;
  try {
    run = std::make_unique<Run>(console);
  } catch (const std::bad_alloc&) {
    console.text(msg::kNoWorkMemory);
    return 1;
  }
  try {
    dispatch(*run, arguments[0], arguments[1]);
  } catch (const FatalError& error) {
    print_error_line(console, error);
    return 1;
  }
  return 0;
}

}  // namespace korvex
