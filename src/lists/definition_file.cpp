/*
 * Turns a bank's tone table into a text list in one of four syntaxes. write_definition_file maps
 * the letter to a kind, has format_definition_file build the whole text in memory, and only then
 * opens the output, writes it in one call and commits it. Which tones appear depends on the flags
 * in the run's tone_used table, which must be filled beforehand.
 */
#include "lists/definition_file.h"

#include <cstdio>

#include "formats/pzi_header.h"
#include "core/output.h"
#include "core/errors.h"
#include "core/file_lookup.h"
#include "core/messages.h"

namespace korvex {
namespace {

// A formatted line must stay below 160 characters: snprintf returns the length it wanted, and that
// many characters are appended from the buffer.
template <typename... Args>
void append_format(std::string& out, const char* format, Args... args) {
  char line[160];
  const int n = std::snprintf(line, sizeof line, format, args...);
  out.append(line, static_cast<std::size_t>(n));
}

// The LAI and LQI forms give each 32-bit loop point as two decimal 16-bit numbers, high half
// first: 0x00012345 becomes 1,9029.
unsigned high_half(std::uint32_t value) { return value >> 16; }
unsigned low_half(std::uint32_t value) { return value & 0xFFFF; }

void append_tone_line(std::string& out, DefinitionKind kind, int n, const ToneEntry& tone) {
  const unsigned ls = tone.loop_start;
  const unsigned le = tone.loop_end;
  const unsigned rate = tone.rate;
  // The loop form writes both points; one missing is enough for the other.
  const bool no_loop = !tone.has_both_loop_points();
  switch (kind) {
    case DefinitionKind::MMI:
      if (no_loop) return append_format(out, "!P%-d\t@%-d,0\t\t\t;rate %5uHz\r\n", n, n, rate);
      return append_format(out, "!P%-d\t@%-d,%-u,%-u\t\t;rate %5uHz\r\n", n, n, ls, le, rate);
    case DefinitionKind::LAI:
      if (no_loop) return append_format(out, "'S\tA %-d,0,%-u,0,0,0,0\r\n", n, rate);
      return append_format(out, "'S\tA %-d,0,%-u,%-u,%-u,%-u,%-u\r\n", n, rate, high_half(ls), low_half(ls),
                           high_half(le), low_half(le));
    case DefinitionKind::LQI:
      if (no_loop) return append_format(out, "'%% PPZ.%-d\t%-u,0,0,0,0\r\n", n, rate);
      return append_format(out, "'%% PPZ.%-d\t%-u,%-u,%-u,%-u,%-u\r\n", n, rate, high_half(ls), low_half(ls),
                           high_half(le), low_half(le));
    case DefinitionKind::LZI:
      if (no_loop) return append_format(out, "%-d=\t/PN /R%-u\t\t\t\tTEMP_%03.3d.PC8\r\n", n, rate, n);
      // Tone 7 at 16540 Hz with a loop from 256 to 511 gives /R16540 /L$00000100 $000001FF and
      // TEMP_007.PC8. parse_lzi_line needs the blank between the points to find the loop end, and
      // the '$' keeps the second one from being taken for the file name, which may begin with a
      // digit after a blank.
      return append_format(out, "%-d=\t/PN /R%-u /L$%08.8X $%08.8X\tTEMP_%03.3d.PC8\r\n", n, rate, ls, le, n);
  }
}

std::string_view extension(DefinitionKind kind) {
  switch (kind) {
    case DefinitionKind::MMI: return ".MMI";
    case DefinitionKind::LAI: return ".LAI";
    case DefinitionKind::LQI: return ".LQI";
    case DefinitionKind::LZI: return ".LZI";
  }
  return {};
}

}  // namespace

std::optional<DefinitionKind> definition_kind(char letter) {
  switch (letter) {
    case 'P': case 'p': return DefinitionKind::MMI;
    case 'A': case 'a': return DefinitionKind::LAI;
    case 'Q': case 'q': return DefinitionKind::LQI;
    case 'Z': case 'z': return DefinitionKind::LZI;
    default: return std::nullopt;
  }
}

std::string format_definition_file(DefinitionKind kind, std::string_view base_name, const PziBank& bank,
                                   const ToneUsedTable& tone_used) {
  std::string out;
  // Just these two forms have a header line; in the LZI form it is the bank line that precedes the
  // tone lines.
  if (kind == DefinitionKind::LAI) out += "'{ pzi1 = " + std::string(base_name) + " }\r\n";
  if (kind == DefinitionKind::LZI) out += std::string(base_name) + ".PZI\r\n";
  for (std::size_t n = 0; n < kToneCount; ++n) {
    if (tone_used[n] != 1) continue;
    append_tone_line(out, kind, static_cast<int>(n), bank.slots[n]);
  }
  return out;
}

void write_definition_file(Run& run, char letter, std::string_view base_name, const PziBank& bank) {
  const auto kind = definition_kind(letter);
  // Leaves before any message or file, so an unknown letter does not disturb an existing list.
  if (!kind) return;
  const std::string file_name = std::string(base_name) + std::string(extension(*kind));
  run.console.field12(file_name);
  run.console.text(msg::kCreating);
  const std::string content = format_definition_file(*kind, base_name, bank, run.tone_used);
  Output out(run, file_name);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
  if (!out.file().write({bytes, content.size()})) fatal_error(ERR_WRITE, Detail::file(file_name), write_hint(out.file()));
  out.commit();
}

}  // namespace korvex
