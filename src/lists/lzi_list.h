// .LZI lists, the option form: a bank line, then tone lines such as
//   0=	/PN /R16540 /L$100 $1FF	TEMP_000.PC8
// Empty lines and lines beginning with ';' are skipped. Behind the first
// '=' every '/' and every '-' begins an option (R rate, L loop start and
// end, PN/PP the PCM form), wherever it stands, a file name included.
#pragma once

#include <cstdint>
#include <string>

#include "formats/pcm.h"
#include "lists/lfi_list.h"
#include "core/run.h"

namespace korvex {

class FileReader;

struct LziLine {
  bool end = true;
  std::uint8_t tone = 0;
  std::uint16_t rate = kRateNotGiven;
  std::uint32_t loop_start = kLoopNotGiven;
  std::uint32_t loop_end = kLoopNotGiven;
  PcmForm pcm_form = PcmForm::PP;
  TextAfterNumbers text_after{};
  NumberOverflows overflow{};
};

// The next tone line. `sample_name` receives its file name when it gives
// one and keeps the previous line's otherwise. Sets the tone's flag in
// `tone_used`, so a repeated number is found. Every fault ends with
// ERR_LIST_SYNTAX and its reason.
LziLine parse_lzi_line(FileReader& list, std::string& sample_name, ToneUsedTable& tone_used);
// The same, counting the lines read in `line_number`; a fault's hint names
// the list, the line's number and the line ("SONG.LZI:3: 0=\t/PN X.PC8").
LziLine parse_lzi_line(FileReader& list, std::string& sample_name, ToneUsedTable& tone_used, std::size_t& line_number);

}  // namespace korvex
