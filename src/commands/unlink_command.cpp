#include "commands/unlink_command.h"

#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/file_lookup.h"
#include "core/messages.h"
#include "core/output.h"
#include "formats/pzi_header.h"
#include "formats/sample_table.h"
#include "platform/file.h"

namespace korvex {
namespace {

std::string temp_name(std::size_t n, const SampleWriter& writer) {
  char name[16];
  std::snprintf(name, sizeof name, "TEMP_%03u", static_cast<unsigned>(n));
  return std::string(name) + std::string(writer.extension());
}

}  // namespace

void cmd_unlink(Run& run, std::string_view file_name, char option) {
  auto lookup = open_with_search(file_name, "PVI", ".PZI", &run.directories);
  run.console.field12(lookup.display_name);
  run.console.text(msg::kOpening);
  if (!lookup.file) {
    fatal_error(ERR_OPEN, Detail::file(lookup.display_name), not_found_hint(file_name, "PVI", {".PZI"}, &run.directories));
  }
  File& bank_file = *lookup.file;
  run.remember(bank_file);
  const PziBank bank = load_pzi_header(run.buffers.pzi_header, bank_file);
  run.tone_used = bank.tone_used();

  const SampleWriter& writer = sample_writer(option);
  for (std::size_t n = 0; n < kToneCount; ++n) {
    const auto tone = bank.tone(n);
    if (!tone) continue;
    const std::string name = temp_name(n, writer);
    run.console.field12(name);
    run.console.text(msg::kCreating);
    Output out(run, name);
    // Each tone's data are read from its own place, whatever the order of
    // the tones in the data area; a bank that ends before them is cut.
    writer.write(out.file(), run.buffers.stage_buffer, *tone, run.console,
                 PcmSource{bank_file, kPziHeaderBytes + std::uint64_t{tone->top}, tone->size});
    // Committed one by one: after a failure the earlier tones' files stay.
    out.commit();
  }
  run.console.text(msg::kDone);
}

}  // namespace korvex
