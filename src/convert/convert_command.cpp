/*
 * Turns a bank of one format into the other by rebuilding the header and copying the sample data
 * behind it. cmd_convert takes the direction from the second letter of the command word, opens the
 * source, refuses an output that is the source itself, and only then creates the target. The
 * source's header is loaded and the target's initialised in the run's shared buffers before an
 * entry function fills the slots. The header has to be written before copy_pcm, which adds the
 * data after it.
 */
#include "convert/convert_command.h"

#include <string>

#include "formats/bytes.h"
#include "formats/p86_header.h"
#include "formats/pcm.h"
#include "formats/pzi_header.h"
#include "platform/file.h"
#include "shell/errors.h"
#include "shell/file_lookup.h"
#include "shell/messages.h"

namespace korvex {

void p86_to_pzi_entries(std::span<const std::uint8_t> p86, std::span<std::uint8_t> pzi, Console& console) {
  for (std::size_t n = 0; n < kToneCount; ++n) {
    const P86Slot slot = get_p86_slot(p86, n);
    // An empty slot is passed over before its start is checked, so a start of 0 there does not end
    // the run.
    if (slot.size == 0) continue;
    if (slot.start < kP86HeaderBytes) fatal_error(ERR_BAD_P86, Detail::reason(msg::kP86StartInHeader));
    // P86 starts count from the beginning of the file, PZI tops from the beginning of the data:
    // start 5000 becomes top 3448. The check above keeps the difference from falling below zero.
    const auto top = static_cast<std::uint32_t>(slot.start - kP86HeaderBytes);
    put_tone_entry(pzi, n, ToneEntry{top, slot.size, kNoLoop, kNoLoop, 16540});
  }
  for (std::size_t n = kToneCount; n < kP86SlotCount; ++n) {
    if (get_p86_slot(p86, n).size == 0) continue;
    warn(console, msg::kP86HighTonesDropped);
    break;
  }
}

void pzi_to_p86_entries(std::span<std::uint8_t> p86, std::span<const std::uint8_t> pzi) {
  // The stored total includes the header, so tones of 1000 and 500 bytes give 3052. The sum is
  // kept in 64 bits because a single large 32-bit size could otherwise wrap it to a small value
  // and pass the limit.
  std::uint64_t running_total = kP86HeaderBytes;
  for (std::size_t n = 0; n < kToneCount; ++n) {
    const ToneEntry tone = get_tone_entry(pzi, n);
    running_total += tone.size;
    if (running_total > kP86MaxValue) fatal_error(ERR_P86_OVERFLOW);
    if (tone.size == 0) continue;
    put_p86_slot(p86, n, P86Slot{static_cast<std::uint32_t>(tone.top + kP86HeaderBytes), tone.size});
  }
  put_le24(p86.subspan(kP86TotalSizeOffset), static_cast<std::uint32_t>(running_total));
}

void cmd_convert(Run& run, std::string_view file_name, std::string_view command_word) {
  // The output takes only the name part of the argument; its extension comes from the direction.
  const std::string name = split_path(file_name).name;
  const char direction = second_char(command_word);
  const bool to_p86 = direction == 'Z' || direction == 'z';
  run.console.text(to_p86 ? msg::kConvertToP86 : msg::kConvertToPzi);
  auto input = to_p86 ? open_with_search(file_name, "PVI", ".PZI") : open_with_search(file_name, "PMD", ".P86");
  const std::string output_name = name + (to_p86 ? ".P86" : ".PZI");
  run.console.text(msg::kConverting);
  run.console.field12(input.display_name);
  run.console.text(msg::kOpening);
  if (!input.file) fatal_error(ERR_OPEN, Detail::file(input.display_name));
  File& source = *input.file;

  run.console.field12(output_name);
  run.console.text(msg::kCreating);
  // Converting FOO.PZI with C would otherwise empty the input before reading it.
  if (File::existing_output(output_name) == source.id()) fatal_error(ERR_SAME_FILE, Detail::file(output_name));
  auto output = File::create(output_name);
  if (!output) fatal_error(ERR_OPEN, Detail::file(output_name));

  auto& pzi = run.buffers.pzi_header;
  auto& p86 = run.buffers.p86_header;
  if (to_p86) {
    load_pzi_header(pzi, source, run.tone_used);
    init_p86_header(p86);
    run.console.text(msg::kP86HeaderBuilding);
    pzi_to_p86_entries(p86, pzi);
    if (!output->write(std::span(p86).first(kP86HeaderBytes))) fatal_error(ERR_WRITE);
  } else {
    load_p86_header(p86, source);
    init_pzi_header(pzi);
    run.console.text(msg::kPziHeaderBuilding);
    run.console.text("\n");
    p86_to_pzi_entries(p86, pzi, run.console);
    if (!output->write(std::span(pzi).first(kPziHeaderBytes))) fatal_error(ERR_WRITE);
  }
  run.console.text(msg::kConvertRunning);
  copy_pcm(source, *output, run.buffers.copy_buffer, kCopyChunk, PcmForm::PN);
  // The result of closing counts too, since a write the system has held back may fail only here.
  if (!output->close()) fatal_error(ERR_WRITE);
  run.console.text(msg::kDone);
}

}  // namespace korvex
