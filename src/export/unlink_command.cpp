#include "export/unlink_command.h"

#include <cstdio>
#include <string>

#include "formats/fpv_header.h"
#include "formats/pcm.h"
#include "formats/pzi_header.h"
#include "platform/file.h"
#include "shell/errors.h"
#include "shell/file_lookup.h"
#include "shell/messages.h"

namespace korvex {
namespace {

constexpr std::uint32_t kFpvSizeLimit = 0x8000;  // the header's 16-bit fields hold less

std::string temp_name(std::size_t n, bool fpv) {
  char name[16];
  std::snprintf(name, sizeof name, "TEMP_%03u", static_cast<unsigned>(n));
  return std::string(name) + (fpv ? ".FPV" : ".PC8");
}

}  // namespace

void cmd_unlink(Run& run, std::string_view file_name, std::string_view command_word) {
  auto lookup = open_with_search(file_name, "PVI", ".PZI");
  run.console.field12(lookup.display_name);
  run.console.text(msg::kOpening);
  if (!lookup.file) fatal_error(ERR_OPEN, Detail::file(lookup.display_name));
  File& bank = *lookup.file;
  auto& header = run.buffers.pzi_header;
  load_pzi_header(header, bank, run.tone_used);

  const char kind = second_char(command_word);
  const bool fpv = kind == 'F' || kind == 'f';
  for (std::size_t n = 0; n < kToneCount; ++n) {
    const ToneEntry tone = get_tone_entry(header, n);
    if (tone.rate == 0) continue;
    const std::string name = temp_name(n, fpv);
    run.console.field12(name);
    run.console.text(msg::kCreating);
    if (File::existing_output(name) == bank.id()) fatal_error(ERR_SAME_FILE, Detail::file(name));
    auto out = File::create(name);
    if (!out) fatal_error(ERR_OPEN, Detail::file(name));
    if (fpv) {
      build_fpv_header(run.buffers.fpv_header, tone_slot(std::span<const std::uint8_t>(header), n), run.console);
      if (!out->write(std::span(run.buffers.fpv_header).first(kFpvHeaderBytes))) fatal_error(ERR_WRITE);
      if (tone.size >= kFpvSizeLimit) warn(run.console, msg::kFpvOver32k);
    }
    // Each tone's data are read from its own place, whatever the order of
    // the tones in the data area.
    if (!bank.seek(kPziHeaderBytes + std::uint64_t{tone.top})) fatal_error(ERR_READ);
    copy_pcm_exact(bank, *out, run.buffers.copy_buffer, tone.size);
    if (!out->close()) fatal_error(ERR_WRITE);
  }
  run.console.text(msg::kDone);
}

}  // namespace korvex
