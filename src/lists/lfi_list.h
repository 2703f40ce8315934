// .LFI lists: only lines whose very first character is '#' count. The first
// names the bank; each further one names a sample file, optionally followed
// by its rate, loop start and loop end, separated by commas:
//   #HIT.FPV,8270,$100,$1FF
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

class FileReader;

// A number that the list did not give: the sample's own value stays.
inline constexpr std::uint16_t kRateNotGiven = 0xFFFE;
inline constexpr std::uint32_t kLoopNotGiven = 0xFFFFFFFE;

// The number fields of a list line, in the order of an .LFI line.
enum NumberField : std::size_t { kRateField = 0, kLoopStartField = 1, kLoopEndField = 2 };

// Number fields that hold text behind their number ("16k"): the number
// alone counts, but the list probably meant something else.
using TextAfterNumbers = std::array<bool, 3>;
// Number fields whose digits spell more than 32 bits.
using NumberOverflows = std::array<bool, 3>;

struct LfiLine {
  enum Result { WithNumbers = 0, End = 1, NameOnly = 2 };
  Result result = End;
  std::string name;  // verbatim, blanks included
  std::uint16_t rate = kRateNotGiven;
  std::uint32_t loop_start = kLoopNotGiven;
  std::uint32_t loop_end = kLoopNotGiven;
  // The rate field's whole number, before it is cut to 16 bits.
  std::uint32_t rate_value = 0;
  TextAfterNumbers text_after{};
  NumberOverflows overflow{};
  // The line's number in the list, counting from 1.
  std::size_t line = 0;
  // The lines passed over before this one that could be meant as sample
  // lines: not empty, not a ';' remark, without the '#'.
  struct Remark {
    std::size_t line = 0;
    std::string text;
    bool operator==(const Remark&) const = default;
  };
  std::vector<Remark> remarks{};
};

// The next line that counts. Only the first three commas split it: a
// fourth stays in the loop-end field, whose number ends there. A field that
// is there but empty gives 0.
// `line_number` counts the lines read so far, from one call to the next.
LfiLine parse_lfi_line(FileReader& list, std::size_t& line_number);
LfiLine parse_lfi_line(FileReader& list);

}  // namespace korvex
