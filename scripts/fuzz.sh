#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on)
# and runs them side by side, one core each, for a bounded time. Each grows
# its corpus in build-fuzz/corpus/TARGET (seeded from tests/fuzz/corpus and
# kept for the next run). Fails on any crash, sanitizer report, leak or
# timeout; the input that caused it is kept in build-fuzz/artifacts/.
#   scripts/fuzz.sh [-j JOBS] [SECONDS_PER_TARGET] [TARGET...]
#   (default: as many jobs as cores, 30 s, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-14-dev

jobs=$(nproc 2>/dev/null || echo 2)
if [ "${1:-}" = "-j" ]; then
  jobs=$2
  shift 2
fi
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(lists headers commands)

dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_FUZZ=ON -DKORVEX_SANITIZE=ON \
  -DKORVEX_WERROR=ON >/dev/null
cmake --build "$dir" -j "$jobs" >/dev/null

artifacts=$(pwd)/$dir/artifacts
mkdir -p "$artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$(pwd)/tests/fuzz/lsan.supp
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# One target: new inputs go to the grown corpus (the first folder), the
# checked-in seeds are read as well.
fuzz_one() {
  local target=$1 grown="$dir/corpus/$1"
  mkdir -p "$grown"
  "$dir/tests/fuzz/fuzz_$target" "$grown" "$(pwd)/tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" >"$dir/fuzz-$target.log" 2>&1
}

echo "fuzzing ${targets[*]} for ${seconds}s each, $jobs at a time"
declare -A running=()
failed=()
finish_one() {
  local pid
  for pid in "${!running[@]}"; do
    kill -0 "$pid" 2>/dev/null && continue
    wait "$pid" || failed+=("${running[$pid]}")
    unset "running[$pid]"
  done
}
for target in "${targets[@]}"; do
  while [ ${#running[@]} -ge "$jobs" ]; do
    wait -n || true
    finish_one
  done
  fuzz_one "$target" &
  running[$!]=$target
done
while [ ${#running[@]} -gt 0 ]; do
  wait -n || true
  finish_one
done

for target in "${targets[@]}"; do
  echo "$target: $(grep -E "stat::number_of_executed_units" "$dir/fuzz-$target.log" | tail -n 1)," \
    "corpus $(ls "$dir/corpus/$target" | wc -l) grown inputs"
done
if [ ${#failed[@]} -gt 0 ]; then
  for target in "${failed[@]}"; do
    tail -n 60 "$dir/fuzz-$target.log"
    echo "fuzz target $target failed; see $artifacts" >&2
  done
  exit 1
fi
echo "fuzzing passed"
