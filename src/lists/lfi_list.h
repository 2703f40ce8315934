// .LFI lists: only lines whose very first character is '#' count. The first
// names the bank; each further one names a sample file, optionally followed
// by its rate, loop start and loop end, separated by commas:
//   #HIT.FPV,8270,$100,$1FF
#pragma once

#include <cstdint>
#include <string>

namespace korvex {

class FileReader;

// A number that the list did not give: the sample's own value stays.
inline constexpr std::uint16_t kRateNotGiven = 0xFFFE;
inline constexpr std::uint32_t kLoopNotGiven = 0xFFFFFFFE;

struct LfiLine {
  enum Result { WithNumbers = 0, End = 1, NameOnly = 2 };
  Result result = End;
  std::string name;  // verbatim, blanks included
  std::uint16_t rate = kRateNotGiven;
  std::uint32_t loop_start = kLoopNotGiven;
  std::uint32_t loop_end = kLoopNotGiven;
};

// The next line that counts. Only the first three commas split it: a
// fourth stays in the loop-end field, whose number ends there. A field that
// is there but empty gives 0.
LfiLine parse_lfi_line(FileReader& list);

}  // namespace korvex
