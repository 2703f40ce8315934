// Hand-built files for the tests: bank headers from slot values, FPV
// headers, and synthesised PCM.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace korvex::test {

struct Slot {
  std::uint32_t top = 0;
  std::uint32_t size = 0;
  std::uint32_t loop_start = 0xFFFFFFFF;
  std::uint32_t loop_end = 0xFFFFFFFF;
  std::uint16_t rate = 16540;
};

void put32(std::string& s, std::size_t at, std::uint32_t v);
void put16(std::string& s, std::size_t at, std::uint16_t v);
std::uint32_t get32(const std::string& s, std::size_t at);
// A 32-bit field of a file, little- or big-endian, as bytes.
std::string le32(std::uint32_t v);
std::string be32(std::uint32_t v);

// A 2336-byte .PZI header ("PZI1" unless `magic` says otherwise), followed
// by `data`.
std::string pzi_bank(const std::map<int, Slot>& slots, const std::string& data = "",
                     const std::string& magic = "PZI1");

struct P86Tone {
  std::uint32_t start = 0;
  std::uint32_t size = 0;
};
// A 1552-byte .P86 header (version 2, total size as given) and `data`.
std::string p86_bank(const std::map<int, P86Tone>& slots, std::uint32_t total_size, const std::string& data = "");

// An FPV file: 256 header bytes with the given fields, then `data`.
std::string fpv_file(const std::string& data, std::uint16_t top, std::uint16_t loop_start, std::uint8_t rate_code,
                     std::uint8_t loop_flag);

// `n` bytes of a synthesised tone (a sawtooth with a seed), for data.
std::string tone_bytes(std::size_t n, int seed);

// Every byte with its top bit turned.
std::string flipped(std::string bytes);

}  // namespace korvex::test
