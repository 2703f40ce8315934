#!/usr/bin/env bash
# Builds KORVEX (Release) and its benchmark, times every data-moving command
# against cat on generated banks (4, 16, 32 and 64 MiB), and writes the table
# to docs/benchmarks.md. The scratch data live in build/benchwork/ and are
# removed afterwards.
#   scripts/bench.sh [RUNS]      (default 5; the median is reported)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
runs=${1:-5}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target korvex korvex_bench >/dev/null
table=$(build/korvex_bench build/korvex build/benchwork "$runs")
{
  echo "# Benchmarks"
  echo
  echo "Produced by \`scripts/bench.sh $runs\` on $(date -u +%Y-%m-%d), $(nproc) cores, $(uname -sr)."
  echo "Each bank holds 128 tones of raw 8-bit PCM; every figure is the median of $runs runs with a warm"
  echo "page cache. \`cat\` copies the same input bytes (the 128 samples for L, the bank for the others)"
  echo "to a file in the same directory. Peak resident memory is the child's maximum RSS (getrusage)."
  echo
  echo "$table"
  if [ -f docs/benchmarks-notes.md ]; then echo; cat docs/benchmarks-notes.md; fi
} > docs/benchmarks.md
cat docs/benchmarks.md
