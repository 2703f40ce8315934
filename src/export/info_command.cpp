/*
 * Loads a bank's header into the run's shared buffer, prints one row from it for each tone in use,
 * then starts the definition file; the rows read that buffer, so the load comes first.
 */
#include "export/info_command.h"

#include <cstdio>

#include "export/definition_file.h"
#include "formats/pzi_header.h"
#include "shell/errors.h"
#include "shell/file_lookup.h"
#include "shell/messages.h"

namespace korvex {

std::string format_tone_row(std::size_t n, const ToneEntry& tone) {
  char row[64];
  const int len = std::snprintf(row, sizeof row, "@%03d:%08X %08X %08X %08X %5uHz\n", static_cast<int>(n), tone.top,
                                tone.size, tone.loop_start, tone.loop_end, unsigned{tone.rate});
  // A three-digit number and a five-digit rate make 49 characters, so the row fits and len is its
  // true length.
  return std::string(row, static_cast<std::size_t>(len));
}

void cmd_info(Run& run, std::string_view file_name, std::string_view command_word) {
  auto bank = open_with_search(file_name, "PVI", ".PZI");
  run.console.field12(bank.display_name);
  run.console.text(msg::kOpening);
  if (!bank.file) fatal_error(ERR_OPEN, Detail::file(bank.display_name));
  auto& header = run.buffers.pzi_header;
  load_pzi_header(header, *bank.file, run.tone_used);
  bank.file->close();

  run.console.text(msg::kInfoColumns);
  for (std::size_t n = 0; n < kToneCount; ++n) {
    const ToneEntry tone = get_tone_entry(header, n);
    // Rate 0 marks an unused slot, but n still counts it: slots 0 and 2 print as @000 and @002.
    if (tone.rate == 0) continue;
    run.console.text(format_tone_row(n, tone));
  }

  write_definition_file(run, second_char(command_word), split_path(bank.display_name).name);
  run.console.text(msg::kDone);
}

}  // namespace korvex
