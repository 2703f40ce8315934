#include "commands/info_command.h"

#include <cstdio>

#include "core/errors.h"
#include "core/file_lookup.h"
#include "core/messages.h"
#include "formats/pzi_header.h"
#include "lists/definition_file.h"

namespace korvex {

std::string format_tone_row(std::size_t n, const ToneEntry& tone) {
  char row[64];
  const int len = std::snprintf(row, sizeof row, "@%03d:%08X %08X %08X %08X %5uHz\n", static_cast<int>(n), tone.top,
                                tone.size, tone.loop_start, tone.loop_end, unsigned{tone.rate});
  return std::string(row, static_cast<std::size_t>(len));
}

void cmd_info(Run& run, std::string_view file_name, char option) {
  auto lookup = open_with_search(file_name, "PVI", ".PZI", &run.directories);
  run.console.field12(lookup.display_name);
  run.console.text(msg::kOpening);
  if (!lookup.file) fatal_error(ERR_OPEN, Detail::file(lookup.display_name));
  run.remember(*lookup.file);
  const PziBank bank = load_pzi_header(run.buffers.pzi_header, *lookup.file);
  run.tone_used = bank.tone_used();
  lookup.file->close();

  run.console.text(msg::kInfoColumns);
  for (std::size_t n = 0; n < kToneCount; ++n) {
    if (const auto tone = bank.tone(n)) run.console.text(format_tone_row(n, *tone));
  }

  write_definition_file(run, option, split_path(lookup.display_name).name, bank);
  run.console.text(msg::kDone);
}

}  // namespace korvex
