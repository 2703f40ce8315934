/*
 * Lists the tones of a .PZI bank, as fixed-width rows or as one JSON object, and can then write a
 * companion file. cmd_info opens the bank, loads its header and records the used tones in the run
 * before it chooses the form. The two format functions only build strings; cmd_info does the
 * printing.
 */
#include "commands/info_command.h"

#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/file_lookup.h"
#include "core/messages.h"
#include "formats/pzi_header.h"
#include "page/bank_page.h"
#include "lists/definition_file.h"
#include "lists/json_text.h"
#include "platform/characters.h"

namespace korvex {

std::string format_tone_row(std::size_t n, const ToneEntry& tone) {
  // A row takes 49 characters with a rate of up to five digits, so it fits with its NUL and len is
  // the true length.
  char row[64];
  const int len = std::snprintf(row, sizeof row, "@%03d:%08X %08X %08X %08X %5uHz\n", static_cast<int>(n), tone.top,
                                tone.size, tone.loop_start, tone.loop_end, unsigned{tone.rate});
  return std::string(row, static_cast<std::size_t>(len));
}

namespace {

// The no-loop marker becomes null, so that a script cannot take it for a position.
std::string json_loop_point(std::uint32_t point) { return point == kNoLoop ? "null" : std::to_string(point); }

}  // namespace

std::string format_json_listing(std::string_view bank_name, const PziBank& bank, std::uint64_t data_size) {
  std::string out = "{\"bank\": " + json_string(bank_name) + ", \"format\": \"PZI\", \"data_size\": " +
                    std::to_string(data_size) + ", \"tones\": [";
  bool first = true;
  for (std::size_t n = 0; n < kToneCount; ++n) {
    const auto tone = bank.tone(n);
    // Empty slots are left out, so an element's place in the array can differ from its tone
    // number.
    if (!tone) continue;
    char duration[32];
    // Counts each byte as one sample: 8000 bytes at 16000 Hz give 500.000. The cast comes first
    // because size times 1000 can exceed 32 bits.
    std::snprintf(duration, sizeof duration, "%.3f", static_cast<double>(tone->size) * 1000.0 / tone->rate);
    out += std::string(first ? "" : ", ") + "{\"number\": " + std::to_string(n) + ", \"top\": " +
           std::to_string(tone->top) + ", \"size\": " + std::to_string(tone->size) +
           ", \"rate\": " + std::to_string(tone->rate) + ", \"loop_start\": " + json_loop_point(tone->loop_start) +
           ", \"loop_end\": " + json_loop_point(tone->loop_end) + ", \"duration_ms\": " + duration + "}";
    first = false;
  }
  return out + "]}\n";
}

void cmd_info(Run& run, std::string_view file_name, char option) {
  auto lookup = open_with_search(file_name, "PVI", ".PZI", &run.directories);
  // With JSON the progress text is held back, as it would break the object.
  if (!run.json) {
    run.console.field12(lookup.display_name);
    run.console.text(msg::kOpening);
  }
  if (!lookup.file) {
    fatal_error(ERR_OPEN, Detail::file(lookup.display_name), not_found_hint(file_name, "PVI", {".PZI"}, &run.directories));
  }
  // Registered before anything is written, so that an output refuses to replace the bank.
  run.remember(*lookup.file);
  const PziBank bank = load_pzi_header(run.buffers.pzi_header, *lookup.file);
  run.tone_used = bank.tone_used();
  // Returns before the option is looked at: with JSON, "IA" writes no .LAI file.
  if (run.json) {
    // For a script: the listing alone, as one object.
    run.console.bytes(format_json_listing(lookup.display_name, bank, lookup.file->size_at_open() - kPziHeaderBytes));
    run.console.text("");
    return;
  }

  run.console.text(msg::kInfoColumns);
  for (std::size_t n = 0; n < kToneCount; ++n) {
    if (const auto tone = bank.tone(n)) run.console.text(format_tone_row(n, *tone));
  }

  const std::string base_name = split_path(lookup.display_name).name;
  if (option == 'H') {
    // The page carries the tones' data: read from the bank, still open.
    write_bank_page(run, *lookup.file, base_name, lookup.display_name, bank);
  } else {
    // The definition file needs only the entries already held in bank, so the file can be closed
    // first.
    lookup.file->close();
    write_definition_file(run, option, base_name, bank);
  }
  run.console.text(msg::kDone);
}

}  // namespace korvex
