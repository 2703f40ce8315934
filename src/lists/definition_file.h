// Definition files: one text line per defined tone of a bank, in one of
// four forms chosen by a letter (the second character of the command word):
//   P .MMI   A .LAI   Q .LQI   Z .LZI (a link list naming TEMP_nnn.PC8)
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/run.h"
#include "formats/pzi_header.h"

namespace korvex {

enum class DefinitionKind { MMI, LAI, LQI, LZI };

std::optional<DefinitionKind> definition_kind(char letter);

// The whole file for `kind`: its header line, then a line for each tone
// whose flag in `tone_used` is exactly 1, every line ending in CR LF.
std::string format_definition_file(DefinitionKind kind, std::string_view base_name, const PziBank& bank,
                                   const ToneUsedTable& tone_used);

// Writes base_name + extension in the current directory, replacing a file
// of that name, with a line for each tone the run's tone_used flags. A
// letter that selects no kind writes nothing.
void write_definition_file(Run& run, char letter, std::string_view base_name, const PziBank& bank);

}  // namespace korvex
