#include "commands/convert_command.h"

#include <array>
#include <string>

#include "core/errors.h"
#include "core/file_lookup.h"
#include "core/messages.h"
#include "core/output.h"
#include "formats/file_kind.h"
#include "formats/pcm.h"
#include "platform/file.h"

namespace korvex {

// P86 starts count from the beginning of the file, PZI tops from the end of the header, so a start
// equal to kP86HeaderBytes becomes top 0. Loops and rate get fixed defaults.
PziBank p86_to_pzi_entries(const P86Bank& p86, Console& console) {
  PziBank pzi;
  for (std::size_t n = 0; n < kToneCount; ++n) {
    const P86Slot& slot = p86.slots[n];
    // Comes before the start check, so an empty slot with a start inside the header is no error.
    if (slot.size == 0) continue;
    if (slot.start < kP86HeaderBytes) fatal_error(ERR_BAD_P86, Detail::reason(msg::kP86StartInHeader));
    const auto top = static_cast<std::uint32_t>(slot.start - kP86HeaderBytes);
    pzi.slots[n] = ToneEntry{top, slot.size, kNoLoop, kNoLoop, kDefaultRate};
  }
  for (std::size_t n = kToneCount; n < kP86SlotCount; ++n) {
    if (p86.slots[n].size == 0) continue;
    warn(console, msg::kP86HighTonesDropped);
    break;
  }
  return pzi;
}

// The total is the header plus the sum of the sizes, not the furthest end: tones of 4096 and 8192
// bytes add 12288, and data shared by two tones counts twice. Loops and rates are not carried
// over.
P86Bank pzi_to_p86_entries(const PziBank& pzi) {
  P86Bank p86;
  // Kept in 64 bits so that large sizes cannot wrap the sum past the limit check.
  std::uint64_t running_total = kP86HeaderBytes;
  for (std::size_t n = 0; n < kToneCount; ++n) {
    const ToneEntry& tone = pzi.slots[n];
    running_total += tone.size;
    if (running_total > kP86MaxValue) fatal_error(ERR_P86_OVERFLOW);
    if (tone.size == 0) continue;
    // A start past 24 bits would be stored as another tone's.
    if (std::uint64_t{tone.top} + kP86HeaderBytes > kP86MaxValue) fatal_error(ERR_P86_OVERFLOW);
    p86.slots[n] = P86Slot{static_cast<std::uint32_t>(tone.top + kP86HeaderBytes), tone.size};
  }
  p86.total_size = static_cast<std::uint32_t>(running_total);
  return p86;
}

void cmd_convert(Run& run, std::string_view file_name, char option) {
  const std::string name = split_path(file_name).name;
  const bool to_p86 = option == 'Z';
  run.console.text(to_p86 ? msg::kConvertToP86 : msg::kConvertToPzi);
  auto input = to_p86 ? open_with_search(file_name, "PVI", ".PZI", &run.directories)
                      : open_with_search(file_name, "PMD", ".P86", &run.directories);
  const std::string output_name = name + (to_p86 ? ".P86" : ".PZI");
  run.console.text(msg::kConverting);
  run.console.field12(input.display_name);
  run.console.text(msg::kOpening);
  if (!input.file) {
    fatal_error(ERR_OPEN, Detail::file(input.display_name),
                not_found_hint(file_name, to_p86 ? "PVI" : "PMD", {to_p86 ? ".PZI" : ".P86"}, &run.directories));
  }
  File& source = *input.file;
  run.remember(source);
  // A file of another kind says what it is before anything is made (C
  // given a .PZI bank would otherwise meet its own input as the output).
  {
    std::array<std::uint8_t, 64> head{};
    const auto got = source.read_at(0, head);
    const FileKind kind = file_kind(std::span(head).first(got.value_or(0)), source.size_at_open(), input.display_name);
    const bool wrong = to_p86 ? kind != FileKind::PziBank && kind != FileKind::CutPziBank && kind != FileKind::Other
                              : kind != FileKind::P86Bank && kind != FileKind::Other;
    // The header is read first: a file shorter than it cannot be read as
    // one, whatever it is (the hint says what it is).
    const std::uint64_t header_bytes = to_p86 ? kPziHeaderBytes : kP86HeaderBytes;
    if (wrong && source.size_at_open() < header_bytes) {
      fatal_error(ERR_READ, Detail::file(input.display_name), kind_hint(to_p86 ? 'P' : '8', kind, input.display_name));
    }
    if (wrong) {
      fatal_error(to_p86 ? ERR_BAD_PZI : ERR_BAD_P86, Detail::reason(to_p86 ? msg::kPziNotPzi : msg::kP86NotP86),
                  kind_hint(to_p86 ? 'P' : '8', kind, input.display_name));
    }
  }

  run.console.field12(output_name);
  run.console.text(msg::kCreating);
  // C given FOO.PZI would replace its own input.
  Output output(run, output_name);

  std::span<const std::uint8_t> header;
  std::uint64_t data_start = 0;
  if (to_p86) {
    const PziBank pzi = load_pzi_header(run.buffers.pzi_header, source);
    run.tone_used = pzi.tone_used();
    run.console.text(msg::kP86HeaderBuilding);
    encode_p86_header(pzi_to_p86_entries(pzi), run.buffers.p86_header);
    // A bank cut short would give a .P86 whose header promises data it lacks.
    if (!pzi.fits(source.size_at_open())) fatal_error(ERR_READ, Detail::file(input.display_name));
    header = std::span(run.buffers.p86_header).first(kP86HeaderBytes);
    data_start = kPziHeaderBytes;
  } else {
    const P86Bank p86 = load_p86_header(run.buffers.p86_header, source);
    run.console.text(msg::kPziHeaderBuilding);
    run.console.text("\n");
    encode_pzi_header(p86_to_pzi_entries(p86, run.console), run.buffers.pzi_header);
    // Only tones 0 to 127 are converted; the others may lie anywhere.
    if (!p86.fits(source.size_at_open(), kToneCount)) fatal_error(ERR_READ, Detail::file(input.display_name));
    header = std::span(run.buffers.pzi_header).first(kPziHeaderBytes);
    data_start = kP86HeaderBytes;
  }
  BlockWriter writer(output.file(), run.buffers.stage_buffer, header);
  run.console.text(msg::kConvertRunning);
  copy_pcm(source, data_start, writer, PcmForm::PN);
  writer.finish();
  output.commit();
  run.console.text(msg::kDone);
}

}  // namespace korvex
