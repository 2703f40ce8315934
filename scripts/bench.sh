#!/usr/bin/env bash
# Builds KORVEX (Release) and its benchmark, times every data-moving command
# against the plain tool that moves the same bytes (cat for L, C and CZ,
# split for U, UF and UW) at 4, 32 and 128 MiB (C and CZ at 4 MiB and at the
# largest .P86 bank), with the outputs absent and present, and writes the
# tables to docs/benchmarks.md. The scratch data live in build/benchwork/
# and are removed afterwards.
#   scripts/bench.sh [PAIRS]      (default 7; medians of alternating pairs)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
pairs=${1:-7}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target korvex korvex_bench korvex_limit >/dev/null
table=$(build/korvex_bench build/korvex build/korvex_limit build/benchwork "$pairs")
{
  echo "# Benchmarks"
  echo
  echo "Produced by \`scripts/bench.sh $pairs\` on $(date -u +%Y-%m-%d), $(nproc) cores, $(uname -sr), in a folder"
  echo "on $(df -T build | awk 'NR==2 {print $2}'). Each bank holds 128 tones of raw 8-bit PCM; the page cache is warm."
  echo "Each command is timed against the plain tool that moves the same bytes through as many files"
  echo "(\`cat\` of the 128 samples into one file for L, \`split -n 128\` of the bank for U, UF and UW, \`cat\`"
  echo "of the bank for C and CZ), in two states: its outputs absent, and its outputs present from an earlier"
  echo "run. The two runs of a pair follow each other; every figure is the median of the pairs."
  echo "Peak resident memory is KORVEX's maximum RSS (getrusage)."
  echo
  echo "$table"
  if [ -f docs/benchmarks-notes.md ]; then echo; cat docs/benchmarks-notes.md; fi
} > docs/benchmarks.md
cat docs/benchmarks.md
