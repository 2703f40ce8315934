/*
 * Splits a bank into one file per tone in use, as raw data, as data behind an FPV header, or as
 * WAV. The header is loaded once into the run's shared buffer; each tone's entry there gives the
 * place and size of its data, which pass through the shared copy buffer into the new file. The
 * first failure ends the command, and files finished before it stay.
 */
#include "export/unlink_command.h"

#include <cstdio>
#include <string>

#include "formats/audio_file.h"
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

enum class OutputKind { PC8, FPV, WAV };

std::string temp_name(std::size_t n, OutputKind kind) {
  char name[16];
  // "TEMP_", ten digits at most and the NUL fill the 16 bytes exactly; tone 7 gives TEMP_007.
  std::snprintf(name, sizeof name, "TEMP_%03u", static_cast<unsigned>(n));
  switch (kind) {
    case OutputKind::FPV: return std::string(name) + ".FPV";
    case OutputKind::WAV: return std::string(name) + ".WAV";
    case OutputKind::PC8: break;
  }
  return std::string(name) + ".PC8";
}

OutputKind output_kind(char letter) {
  if (letter == 'F' || letter == 'f') return OutputKind::FPV;
  if (letter == 'W' || letter == 'w') return OutputKind::WAV;
  // Every other letter falls back to PC8.
  return OutputKind::PC8;
}

// A tone's loop for a WAV file, kept within its data.
std::optional<AudioLoop> wav_loop(const ToneEntry& tone) {
  // Only a tone with both fields unset has no loop; otherwise each end is cut to the size, so an
  // end of 0x1800 in a tone of 0x1000 becomes 0x1000.
  if (tone.loop_start == kNoLoop && tone.loop_end == kNoLoop) return std::nullopt;
  return AudioLoop{std::min(tone.loop_start, tone.size), std::min(tone.loop_end, tone.size)};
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

  const OutputKind kind = output_kind(second_char(command_word));
  for (std::size_t n = 0; n < kToneCount; ++n) {
    const ToneEntry tone = get_tone_entry(header, n);
    if (tone.rate == 0) continue;
    const std::string name = temp_name(n, kind);
    run.console.field12(name);
    run.console.text(msg::kCreating);
    // Tested before File::create, so that a bank which itself bears the output name is not
    // replaced while it is being read.
    if (File::existing_output(name) == bank.id()) fatal_error(ERR_SAME_FILE, Detail::file(name));
    auto out = File::create(name);
    if (!out) fatal_error(ERR_OPEN, Detail::file(name));
    if (kind == OutputKind::FPV) {
      build_fpv_header(run.buffers.fpv_header, tone_slot(std::span<const std::uint8_t>(header), n), run.console);
      if (!out->write(std::span(run.buffers.fpv_header).first(kFpvHeaderBytes))) fatal_error(ERR_WRITE);
      // Only a warning: 0x7FFF passes silently, 0x8000 warns, and the data are still written
      // whole.
      if (tone.size >= kFpvSizeLimit) warn(run.console, msg::kFpvOver32k);
    }
    // Each tone's data are read from its own place, whatever the order of
    // the tones in the data area.
    if (!bank.seek(kPziHeaderBytes + std::uint64_t{tone.top})) fatal_error(ERR_READ);
    if (kind == OutputKind::WAV) {
      // WAV data are offset-binary, as the bank holds them.
      WavWriter wav(*out, tone.rate, wav_loop(tone));
      read_pcm_exact(bank, run.buffers.copy_buffer, tone.size, false,
                     [&wav](std::span<const std::uint8_t> data) { wav.write(data); });
      // Must follow the last data write and precede the close of the file it writes to.
      wav.finish();
    } else {
      read_pcm_exact(bank, run.buffers.copy_buffer, tone.size, true, file_sink(*out));
    }
    // A failed close counts as a failed write, so the tone is not taken as done.
    if (!out->close()) fatal_error(ERR_WRITE);
  }
  run.console.text(msg::kDone);
}

}  // namespace korvex
