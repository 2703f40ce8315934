#include "cli/command_table.h"

#include <array>

#include "commands/convert_command.h"
#include "commands/info_command.h"
#include "commands/link_command.h"
#include "commands/unlink_command.h"

namespace korvex {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr std::array kCommands = {
    Command{'C', "Convert", "Z", &cmd_convert, ".PZI from a .P86 bank; Z: .P86 from a .PZI bank"},
    Command{'I', "Informaition", "APQZ", &cmd_info, "nothing; A, P, Q, Z: .LAI, .MMI, .LQI, .LZI"},
    Command{'L', "Link", "APQ", &cmd_link, "the .PZI bank; A, P, Q: also .LAI, .MMI, .LQI"},
    Command{'U', "Unlink", "FW", &cmd_unlink, "TEMP_nnn.PC8; F: TEMP_nnn.FPV; W: TEMP_nnn.WAV"},
};

}  // namespace

std::span<const Command> command_table() { return kCommands; }

const Command* find_command(std::string_view command_word) {
  if (command_word.empty()) return nullptr;
  for (const Command& command : kCommands) {
    if (command.letter == upper(command_word.front())) return &command;
  }
  return nullptr;
}

char command_option(const Command& command, std::string_view command_word) {
  if (command_word.size() < 2) return '\0';
  const char letter = upper(command_word[1]);
  return command.options.find(letter) == std::string_view::npos ? '\0' : letter;
}

}  // namespace korvex
