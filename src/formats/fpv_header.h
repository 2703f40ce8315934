// The .FPV sample file: a 256-byte header beginning "FSPP", then the PCM
// bytes to the end of the file, in the sample-file convention.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "formats/sample_table.h"
#include "formats/tone.h"

namespace korvex {

class Console;

inline constexpr std::size_t kFpvHeaderBytes = 256;

// The playback rates (Hz) that an FPV rate code stands for.
inline constexpr std::uint8_t kDefaultRateCode = 3;
inline constexpr std::array<std::uint16_t, 8> RateTable = {44100, 33080, 22050, kDefaultRate,
                                                           11030, 8270,  5510,  4130};
static_assert(RateTable[kDefaultRateCode] == kDefaultRate);

// Describes one tone of a bank in an FPV header (256 bytes of `header`).
// Prints the rate warning when no code 0 to 6 stands for the tone's rate.
// The tone's top is not used.
void build_fpv_header(std::span<std::uint8_t> header, const ToneEntry& tone, Console& console);

// top, size, loops and rate from the header of an .FPV file: the loop ends
// at the end of the data, and flag 1 cancels it. A file shorter than its
// header ends with ERR_READ. A rate code without a rate is said among the
// sample's remarks.
ToneEntry read_fpv_header(SampleFile& sample);

const SampleReader& fpv_reader();
const SampleWriter& fpv_writer();

}  // namespace korvex
