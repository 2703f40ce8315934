#!/bin/sh
# Runs a test program under Wine, as CTest's emulator. Now and then (about
# once in several thousand starts, under load) Wine ends a program before
# its first instruction, with no output: such a start is tried again, up to
# three times, and noted in wine-retries.log beside this build's tests. A
# program that ran and failed is never run again.
log=${KORVEX_WINE_RETRY_LOG:-/dev/null}
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ]; then break; fi
  echo "attempt $attempt of '$*': status $status, no output; stderr: $(head -c 300 "$err")" >>"$log"
done
cat "$out"
cat "$err" >&2
exit "$status"
