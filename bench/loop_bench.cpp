// The loop finder's time: per kind of tone, and over a full bank of 4 MiB
// (64 tones of 64 KiB, each of the kinds in turn, made longer), as the bank
// page and --autoloop meet them. Prints a Markdown table.
//
//   korvex_loop_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sound/loop_finder.h"
#include "support/tones.h"

namespace {

double seconds_of(const std::vector<std::vector<std::uint8_t>>& tones, int rounds) {
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    const auto before = std::chrono::steady_clock::now();
    std::size_t found = 0;
    for (const auto& pcm : tones) found += korvex::suggest_loops(pcm, 22050).size();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
    if (found == static_cast<std::size_t>(-1)) std::puts("");
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A tone made `length` long: its own samples, then its last half again and
// again (a steady tone stays steady; a one-shot repeats its end).
std::vector<std::uint8_t> stretched(const std::vector<std::uint8_t>& pcm, std::size_t length) {
  std::vector<std::uint8_t> out(pcm);
  const std::size_t half = pcm.size() / 2;
  while (out.size() < length) out.push_back(pcm[half + (out.size() - pcm.size()) % (pcm.size() - half)]);
  out.resize(length);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const auto kinds = korvex::test::test_tones();
  std::printf("| tone | samples | time (ms) |\n|---|---:|---:|\n");
  for (const auto& tone : kinds) {
    std::printf("| %s | %zu | %.2f |\n", tone.name.c_str(), tone.pcm.size(), 1000 * seconds_of({tone.pcm}, rounds));
  }
  std::vector<std::vector<std::uint8_t>> bank;
  for (std::size_t k = 0; k < 64; ++k) bank.push_back(stretched(kinds[k % kinds.size()].pcm, 65536));
  std::printf("\nA full bank, 64 tones of 65,536 samples (4 MiB): %.3f s (median of %d rounds)\n", seconds_of(bank, rounds),
              rounds);
  return 0;
}
