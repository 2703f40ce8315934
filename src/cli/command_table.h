// The command words: one row per first letter, with the second letters it
// knows and what each makes. The dispatch and the help text are made from
// this table alone.
#pragma once

#include "core/messages.h"

#include <span>
#include <string_view>

#include "core/run.h"

namespace korvex {

// `option` is the second letter of the command word, upper-cased, when the
// command knows it, and NUL otherwise (a one-letter word included).
using CommandHandler = void (*)(Run& run, std::string_view file_name, char option);

// One command word: its second letter (NUL for the plain form) and a line
// on what it does and writes.
struct CommandWord {
  char option;
  msg::Message help;  // in both languages
};

struct Command {
  char letter;
  std::string_view name;
  CommandHandler handler;
  // The plain form first, then each second letter the command knows; any
  // other letter selects the plain form.
  std::span<const CommandWord> words;
};

std::span<const Command> command_table();

// The row of the word's first letter, either case; nullptr when none.
const Command* find_command(std::string_view command_word);

char command_option(const Command& command, std::string_view command_word);

}  // namespace korvex
