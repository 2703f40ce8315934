// Judges the loops of a bank against the loops set by hand and against
// the exhaustive best, tone by tone, for bench/loop_real.py.
//
//   korvex_loop_measure BANK.PZI HAND.TXT
//
// HAND.TXT has a line per slot in use: "START END" of the hand-set loop,
// or "-". Prints a line per tone: slot, size, the loop found (or - -), its
// seam error E, the hand-set loop's E, their levels against the tone's
// loudest stretch, and the least E of any loop at least 0.9 of the found
// one's length (its start and end).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/tones.h"

namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The seam error; -1 for a loop from the tone's first sample.
double seam(const std::vector<std::uint8_t>& pcm, std::size_t start, std::size_t end) {
  return start == 0 ? -1 : korvex::test::seam_error_of(pcm, start, end);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korvex_loop_measure BANK.PZI HAND.TXT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bank((std::istreambuf_iterator<char>(in)), {});
  std::ifstream hand_in(argv[2]);
  std::string line;
  for (std::size_t k = 0; k < 128 && bank.size() >= 2336; ++k) {
    const std::size_t at = 32 + 18 * k;
    const std::uint32_t top = u32(bank, at), size = u32(bank, at + 4), ls = u32(bank, at + 8), le = u32(bank, at + 12);
    const unsigned rate = bank[at + 16] | bank[at + 17] << 8;
    if (rate == 0) continue;
    if (!std::getline(hand_in, line)) break;
    if (2336ull + top + size > bank.size()) continue;
    const std::vector<std::uint8_t> pcm(bank.begin() + 2336 + top, bank.begin() + 2336 + top + size);
    const double loud = korvex::test::loudest_rms(pcm);
    const auto level = [&](std::size_t s, std::size_t e) { return loud > 0 ? korvex::test::rms(pcm, s, e) / loud : 0; };
    std::printf("%zu %u", k, size);
    const bool looped = !(ls == 0xFFFFFFFF && le == 0xFFFFFFFF) && ls < le && le <= size;
    if (looped) {
      std::printf(" %u %u %.9g", ls, le, seam(pcm, ls, le));
    } else {
      std::printf(" - - -");
    }
    std::istringstream hand(line);
    std::size_t hs = 0, he = 0;
    if (hand >> hs >> he && hs < he && he <= size) {
      std::printf(" %.9g", seam(pcm, hs, he));
    } else {
      std::printf(" -");
      hs = he = 0;
    }
    std::printf(" %.6f %.6f", looped ? level(ls, le) : 0.0, he > hs ? level(hs, he) : 0.0);
    if (looped) {
      const auto best = korvex::test::best_seam(pcm, (9 * (le - ls) + 9) / 10, 0.1);
      if (best.found) {
        std::printf(" %.9g %u %u", best.error, best.start, best.end);
      } else {
        std::printf(" - - -");
      }
    } else {
      std::printf(" - - -");
    }
    std::printf("\n");
  }
  return 0;
}
