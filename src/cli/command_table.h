// The command words: one row per first letter, with the second letters it
// knows and what each makes. The dispatch is made from this table alone.
#pragma once

#include <span>
#include <string_view>

#include "core/run.h"

namespace korvex {

// `option` is the second letter of the command word, upper-cased, when the
// command knows it, and NUL otherwise (a one-letter word included).
using CommandHandler = void (*)(Run& run, std::string_view file_name, char option);

struct Command {
  char letter;
  std::string_view name;
  // The second letters the command knows; any other selects its plain form.
  std::string_view options;
  CommandHandler handler;
  // What the command writes, plain and with each option in turn.
  std::string_view writes;
};

std::span<const Command> command_table();

// The row of the word's first letter, either case; nullptr when none.
const Command* find_command(std::string_view command_word);

char command_option(const Command& command, std::string_view command_word);

}  // namespace korvex
