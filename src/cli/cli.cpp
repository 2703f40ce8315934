#include "cli/cli.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <memory>
#include <optional>
#include <new>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "core/errors.h"
#include "core/messages.h"
#include "platform/process.h"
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

// The long options, with the commands that take them ('\0': any) and what
// each does; the run's settings they change.
// An option whose name ends in '=' takes a value after it (shown as
// `value` in the help), which `takes` judges.
struct LongOption {
  std::string_view name;
  char command;
  msg::Message help;
  void (*set)(Run& run, std::string_view value);
  std::string_view value = {};
  bool (*takes)(std::string_view value) = nullptr;
};

// N or Nms, N from 1 to 1,000,000.
std::optional<CrossfadeLength> crossfade_length_of(std::string_view text) {
  CrossfadeLength length;
  if (text.size() > 2 && text.substr(text.size() - 2) == "ms") {
    length.milliseconds = true;
    text.remove_suffix(2);
  }
  if (text.empty() || text.size() > 7) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    length.count = length.count * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (length.count == 0 || length.count > 1000000) return std::nullopt;
  return length;
}

constexpr std::array kLongOptions = {
    LongOption{"--normalize", 'L', {"オーディオの音色をピークが最大になるように大きくします", "scale each audio tone so that its peak reaches full scale"},
               [](Run& run, std::string_view) { run.processing.normalize = true; }},
    LongOption{"--dither", 'L', {"オーディオファイルの 8 ビット変換に TPDF ディザーを加えます", "add TPDF dither in the 8-bit conversion of audio files"},
               [](Run& run, std::string_view) { run.processing.dither = true; }},
    LongOption{"--trim", 'L', {"オーディオの音色の前後の無音を取り除きます", "drop leading and trailing silence from audio tones"},
               [](Run& run, std::string_view) { run.processing.trim = true; }},
    LongOption{"--autoloop", 'L', {"ループのないオーディオファイルに、見つけた最良のループを付けます", "give an audio file without a loop the best loop the finder suggests"},
               [](Run& run, std::string_view) { run.processing.autoloop = true; }},
    LongOption{"--crossfade=", 'L', {"オーディオの音色のループの継ぎ目を N サンプル (または N ms、N は 1 から 1000000) でクロスフェードします", "crossfade the seam of each audio tone's loop over N samples, or N ms (N from 1 to 1000000)"},
               [](Run& run, std::string_view value) { run.processing.crossfade = crossfade_length_of(value); }, "N",
               [](std::string_view value) { return crossfade_length_of(value).has_value(); }},
    LongOption{"--json", 'I', {"一覧を JSON で標準出力に出します (ほかには何も出しません)", "print the listing as JSON on standard output, and nothing else"},
               [](Run& run, std::string_view) { run.json = true; }},
    LongOption{"--help", '\0', {"この説明を出します", "show this text"}, nullptr},
    LongOption{"--version", '\0', {"バージョンを出します", "show the version"}, nullptr},
};

const LongOption* find_option(std::string_view name) {
  for (const LongOption& option : kLongOptions) {
    if (option.name == name) return &option;
    if (option.name.back() == '=' && name.substr(0, option.name.size()) == option.name) return &option;
  }
  return nullptr;
}

// What follows the '=' of an option that takes a value.
std::string_view value_of(const LongOption& option, std::string_view word) {
  return option.name.back() == '=' ? word.substr(option.name.size()) : std::string_view{};
}

// Whether `word` is an option that `command` takes, with a value it takes.
bool option_fits(std::string_view word, const Command& command) {
  const LongOption* option = find_option(word);
  if (option == nullptr || option->set == nullptr || option->command != command.letter) return false;
  return option->takes == nullptr || option->takes(value_of(*option, word));
}

bool has_option(const CommandLine& line, std::string_view name) {
  return std::find(line.options.begin(), line.options.end(), name) != line.options.end();
}

// Every command word with what it does, from the command table, and every
// long option.
void show_help(Console& console) {
  std::string text(msg::kHelpUsage);
  for (const Command& command : command_table()) {
    for (const CommandWord& word : command.words) {
      std::string name(1, command.letter);
      if (word.option != '\0') name += word.option;
      name.resize(6, ' ');
      text += "  " + name + std::string(word.help) + "\n";
    }
  }
  text += msg::kHelpOptions;
  for (const LongOption& option : kLongOptions) {
    std::string name(option.name);
    name += option.value;
    name.resize(14, ' ');
    const std::string with = option.command == '\0' ? "" : std::string(" (") + option.command + ")";
    text += "  " + name + std::string(option.help) + with + "\n";
  }
  text += std::string(msg::kHelpManual) + std::string(manual_hint()) + "\n";
  console.text(text);
}

// Whether every option is one that `command` takes.
bool options_fit(const CommandLine& line, const Command& command) {
  return std::all_of(line.options.begin(), line.options.end(),
                     [&](const std::string& word) { return option_fits(word, command); });
}

void apply_options(const CommandLine& line, Run& run) {
  for (const std::string& word : line.options) {
    const LongOption* option = find_option(word);
    option->set(run, value_of(*option, word));
  }
}

int run_command(std::span<const std::string> all_arguments, Console& console, Console& errors,
                std::optional<FatalError>& failed) {
  const CommandLine line = split_options(all_arguments);
  // GNU style, wherever they stand: nothing but the text asked for.
  // -h as the first word asks for the help as well.
  if (has_option(line, "--help") || (!line.words.empty() && line.words.front() == "-h")) {
    show_help(console);
    return 0;
  }
  if (has_option(line, "--version") || (!line.words.empty() && line.words.front() == "-V")) {
    console.text("korvex " KORVEX_VERSION "\n");
    return 0;
  }
  // Beside --json standard output holds the JSON or nothing: the usage and
  // its error go to standard error.
  const bool json = has_option(line, "--json");
  Console& said = json ? errors : console;
  if (!json) show_banner(console);
  const std::vector<std::string>& arguments = line.words;
  const Command* command = arguments.empty() ? nullptr : find_command(arguments[0]);
  // An option no command takes is named wherever it stands, the first
  // place included.
  const auto unknown = std::find_if(line.options.begin(), line.options.end(), [](const std::string& word) {
    const LongOption* option = find_option(word);
    return option == nullptr || (option->set == nullptr && option->name != word);
  });
  if (arguments.size() < 2 && unknown == line.options.end()) {
    show_usage(said);
    return line.options.empty() ? 0 : 1;
  }
  // A word that names no command is a mistake a script must notice, and so
  // is an option that no command takes.
  // The JSON listing is the plain I's: no definition file beside it.
  const bool json_with_file = json && command != nullptr && command_option(*command, arguments[0]) != '\0';
  if (arguments.size() < 2 || command == nullptr || !options_fit(line, *command) || json_with_file) {
    show_usage(said);
    // What was wrong, and where every command and option is listed.
    said.text("\n");
    if (unknown != line.options.end()) {
      said.text(msg::kUnrecognizedOption);
      said.bytes("'" + *unknown + "'");
    } else if (command == nullptr) {
      said.text(msg::kUnknownCommand);
      said.bytes(arguments[0]);
    } else {
      const auto bad = std::find_if(line.options.begin(), line.options.end(),
                                    [&](const std::string& word) { return !option_fits(word, *command); });
      const std::string word = bad != line.options.end() ? *bad : std::string("--json");
      const LongOption* option = find_option(word);
      std::string typed = arguments[0];
      for (char& c : typed) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      if (option->command == command->letter && option->takes != nullptr) {
        said.text(msg::kBadOptionValue);
        said.bytes(word);
      } else {
        // Another command's option: the plain I's --json, say.
        said.bytes(typed);
        said.text(msg::kDoesNotTake);
        said.bytes(std::string(option->name.back() == '=' ? word : std::string(option->name)));
        said.text(msg::kOptionOf);
        said.bytes(std::string(1, option->command));
        said.text(msg::kOptionOfEnd);
      }
    }
    said.text("\n");
    said.text(msg::kSeeHelp);
    return 1;
  }
  std::unique_ptr<Run> run;
  try {
    run = std::make_unique<Run>(console);
  } catch (const std::bad_alloc&) {
    console.text(msg::kNoWorkMemory);
    return 1;
  }
  apply_options(line, *run);
  try {
    dispatch(*run, *command, arguments[0], arguments[1]);
  } catch (const FatalError& error) {
    // Beside a JSON listing, standard output holds the JSON or nothing.
    if (!json) failed = error;
    print_error_line(json ? errors : console, error);
    return 1;
  }
  return 0;
}

}  // namespace

// Why standard output failed, in the run's language for the failures a
// run can meet; the system's own words for any other.
std::string_view failure_text(const ConsoleWriteFailed& failed) {
  switch (failed.code) {
    case ENOSPC: return msg::kNoSpace;
    case EFBIG: return msg::kFileTooLarge;
    case EBADF: return msg::kBadDescriptor;
    case EPIPE: return msg::kBrokenPipe;
    case EIO: return msg::kIoError;
    default: return failed.reason;
  }
}

int korvex_main(std::span<const std::string> arguments, Console& console, Console* errors) {
  Console& error_stream = errors != nullptr ? *errors : console;
  // The error the run was saying when standard output failed, if any.
  std::optional<FatalError> failed;
  try {
    const int status = run_command(arguments, console, error_stream, failed);
    console.flush();
    return status;
  } catch (const ConsoleWriteFailed& write) {
    // The outputs in flight are gone already; standard error says why, and
    // what the run was saying there.
    if (errors != nullptr) {
      if (failed) print_error_line(*errors, *failed);
      errors->text("korvex: " + std::string(msg::kStdoutFailed) + std::string(failure_text(write)) + "\n");
    }
    return 1;
  }
}

}  // namespace korvex
