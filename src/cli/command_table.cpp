/*
 * Holds the command words as constant tables and resolves a typed word in two steps. find_command
 * picks a row by the first letter, then command_option looks up the second letter among that row's
 * words; further characters play no part. So "unlink" selects row U, finds no 'N' there and runs
 * the plain form.
 */
#include "cli/command_table.h"

#include <algorithm>
#include <array>

#include "commands/convert_command.h"
#include "commands/info_command.h"
#include "commands/link_command.h"
#include "commands/unlink_command.h"

namespace korvex {
namespace {

// Converts ASCII letters only, whatever the locale; other bytes, those of multibyte characters
// included, pass through unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Option letters must be stored in upper case, because the typed letter is raised before it is
// compared. cmd_convert tests for the same 'Z'.
constexpr std::array kConvertWords = {
    CommandWord{'\0', {".P86 バンクを .PZI に変換します (NAME.PZI を書きます)", "convert a .P86 bank to .PZI (writes NAME.PZI)"}},
    CommandWord{'Z', {".PZI バンクを .P86 に変換します (NAME.P86 を書きます)", "convert a .PZI bank to .P86 (writes NAME.P86)"}},
};
// cmd_info handles 'H' itself and passes the other letters on to write_definition_file.
constexpr std::array kInfoWords = {
    CommandWord{'\0', {".PZI バンクの音色を一覧します", "list the tones of a .PZI bank"}},
    CommandWord{'A', {"一覧してから、.LAI 定義ファイルを書きます", "list, then write the .LAI definition file"}},
    CommandWord{'P', {"一覧してから、.MMI 定義ファイルを書きます", "list, then write the .MMI definition file"}},
    CommandWord{'Q', {"一覧してから、.LQI 定義ファイルを書きます", "list, then write the .LQI definition file"}},
    CommandWord{'Z', {"一覧してから、TEMP_nnn.PC8 ファイルをリンクし直す .LZI リストを書きます", "list, then write the .LZI list that relinks the TEMP_nnn.PC8 files"}},
    CommandWord{'H', {"一覧してから、NAME.HTM を書きます: 各音色の波形とループ、プレーヤー", "list, then write NAME.HTM: every tone's waveform and loop, and a player"}},
};
constexpr std::array kLinkWords = {
    CommandWord{'\0', {".LFI か .LZI のリストから .PZI バンクをリンクします (リストが名付けるバンクを書きます)", "link a .PZI bank from an .LFI or .LZI list (writes the bank the list names)"}},
    CommandWord{'A', {"リンクしてから、バンクの .LAI 定義ファイルを書きます", "link, then write the bank's .LAI definition file"}},
    CommandWord{'P', {"リンクしてから、バンクの .MMI 定義ファイルを書きます", "link, then write the bank's .MMI definition file"}},
    CommandWord{'Q', {"リンクしてから、バンクの .LQI 定義ファイルを書きます", "link, then write the bank's .LQI definition file"}},
};
constexpr std::array kUnlinkWords = {
    CommandWord{'\0', {".PZI バンクを TEMP_nnn.PC8 ファイルに分けます", "split a .PZI bank into TEMP_nnn.PC8 files"}},
    CommandWord{'F', {".PZI バンクを TEMP_nnn.FPV ファイルに分けます", "split a .PZI bank into TEMP_nnn.FPV files"}},
    CommandWord{'W', {".PZI バンクを TEMP_nnn.WAV ファイルに分けます (ループも)", "split a .PZI bank into TEMP_nnn.WAV files, loops included"}},
};

// Each row's span views one of the arrays above, which live as long as the program. First letters
// must be unique: the search stops at the first match.
constexpr std::array kCommands = {
    Command{'L', "Link", &cmd_link, kLinkWords},
    Command{'I', "Informaition", &cmd_info, kInfoWords},
    Command{'U', "Unlink", &cmd_unlink, kUnlinkWords},
    Command{'C', "Convert", &cmd_convert, kConvertWords},
};

}  // namespace

std::span<const Command> command_table() { return kCommands; }

const Command* find_command(std::string_view command_word) {
  // front() on an empty view is undefined, so an empty word must leave here.
  if (command_word.empty()) return nullptr;
  for (const Command& command : kCommands) {
    if (command.letter == upper(command_word.front())) return &command;
  }
  return nullptr;
}

// Takes a row by reference, so the caller must rule out find_command's nullptr first.
char command_option(const Command& command, std::string_view command_word) {
  if (command_word.size() < 2) return '\0';
  const char letter = upper(command_word[1]);
  if (letter == '\0') return '\0';
  // An unknown letter is no error: "CX" yields NUL and converts .P86 to .PZI, just as "C" does.
  const bool known = std::any_of(command.words.begin(), command.words.end(),
                                 [letter](const CommandWord& word) { return word.option == letter; });
  return known ? letter : '\0';
}

}  // namespace korvex
