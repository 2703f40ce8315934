#!/usr/bin/env bash
# Builds KORVEX (Release), its benchmark and the limit program, times every
# data-moving command against the limit (the least work the job needs) and
# against the plain tool that moves the same bytes (cat for L, C and CZ,
# split for U, UF and UW), at 64 tones of 4-32 KiB, 4 MiB and 32 MiB (128 MiB
# with KORVEX_BENCH_LARGE=1), with the outputs absent and present, and writes
# the tables to docs/benchmarks.md. The scratch data live in build/benchwork/
# and are removed afterwards.
#   scripts/bench.sh [ROUNDS]     (default 15; medians of rounds)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
pairs=${1:-15}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target korvex korvex_bench korvex_limit korvex_loop_bench >/dev/null
table=$(build/korvex_bench build/korvex build/korvex_limit build/benchwork "$pairs")
loops=$(build/korvex_loop_bench "$pairs")
{
  echo "# Benchmarks"
  echo
  echo "Produced by \`scripts/bench.sh $pairs\` on $(date -u +%Y-%m-%d), $(nproc) cores, $(uname -sr), in a folder"
  echo "on $(df -T build | awk 'NR==2 {print $2}'). The banks hold raw 8-bit PCM; the page cache is warm."
  echo "Each command is timed against the limit (bench/limit.cpp, linked statically: each input opened once"
  echo "and read into one page-aligned 256 KiB stage, flipped in place, each output written under a hidden"
  echo "temporary and renamed; the same data bytes) and against the plain tool that moves the same bytes"
  echo "through as many files (\`cat\` of the samples into one file for L, \`split -n\` of the bank for U, UF"
  echo "and UW, \`cat\` of the bank for C and CZ), in two states: its outputs absent, and its outputs present"
  echo "from an earlier run. The three runs of a round follow each other, in an order that turns from round to round; every figure is the median of the rounds."
  echo "Peak resident memory is KORVEX's maximum RSS (getrusage)."
  echo
  echo "$table"
  echo
  echo "## The loop finder"
  echo
  echo "The time of the loop finder (the bank page's suggestions, \`L --autoloop\`) on each kind of tone of its"
  echo "tests, and over a full bank (bench/loop_bench.cpp); medians of $pairs rounds."
  echo
  echo "$loops"
  if [ -f docs/benchmarks-notes.md ]; then echo; cat docs/benchmarks-notes.md; fi
} > docs/benchmarks.md
cat docs/benchmarks.md
