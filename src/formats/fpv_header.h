// The .FPV sample file: a 256-byte header beginning "FSPP", then the PCM
// bytes to the end of the file. Also reads the length of raw samples (any
// file without the signature), which have no header at all.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "formats/pzi_header.h"

namespace korvex {

class Console;
class File;

inline constexpr std::size_t kFpvHeaderBytes = 256;

// The playback rates (Hz) that an FPV rate code stands for.
inline constexpr std::array<std::uint16_t, 8> RateTable = {44100, 33080, 22050, 16540,
                                                           11030, 8270,  5510,  4130};
inline constexpr std::uint8_t kDefaultRateCode = 3;  // 16540 Hz

// Describes one tone of a bank (its 18-byte slot) in an FPV header. Prints
// the rate warning when no code 0 to 6 stands for the tone's rate.
void build_fpv_header(std::span<std::uint8_t> header, std::span<const std::uint8_t> slot, Console& console);

enum class SampleKind { Empty, Fpv, Raw };

// The signature test, read as a text line from the file's current position
// (the start): a CR among the first bytes is skipped, and a NUL, LF or
// Ctrl-Z ends the test early.
SampleKind sample_signature(File& sample);

// top, size, loops and rate of a sample file opened at its start. list_kind
// 1 (an .LZI list) gives raw samples 16000 Hz, 0 (an .LFI list) 16540 Hz. An
// empty file, or one with the signature but shorter than its header, ends
// with ERR_READ.
ToneEntry read_sample_header(File& sample, std::uint8_t list_kind, Console& console);

}  // namespace korvex
