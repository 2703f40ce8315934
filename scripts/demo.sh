#!/usr/bin/env bash
# Builds KORVEX and runs the whole cycle on the bundled example data, in
# build/demo/: link the example samples into a bank, list it and write its
# definition files, split it into TEMP files, relink those from the .LZI
# list, split it into WAV files, and convert the bank to .P86 and back. Each step that should give
# the same bytes back is checked.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target korvex >/dev/null

examples=$(pwd)/examples
korvex=$(pwd)/build/korvex
demo=build/demo
rm -rf "$demo" && mkdir -p "$demo"
cp "$examples"/*.PC8 "$examples"/*.FPV "$examples"/*.PPI "$examples"/*.LFI "$demo"/
cd "$demo"
# The console speaks UTF-8 here unless KORVEX_CHARSET says otherwise.
: "${KORVEX_CHARSET:=utf-8}"
export KORVEX_CHARSET

step() { printf '\n$ korvex %s\n' "$*"; "$korvex" "$@"; }
same() {
  if cmp -s "$1" "$2"; then echo "($3: identical)"; else echo "($3: DIFFERENT)"; exit 1; fi
}

step LA DEMO
same DEMO.PZI "$examples/DEMO.PZI" "linked bank against the bundled DEMO.PZI"
step I DEMO
step IP DEMO
step IQ DEMO
step IZ DEMO
printf '\nDefinition files:\n'
for f in DEMO.LAI DEMO.MMI DEMO.LQI DEMO.LZI; do printf -- '--- %s\n' "$f"; tr -d '\r' < "$f"; done
step IH DEMO
printf '(DEMO.HTM: open it in a browser to see and play every tone)\n'
step I DEMO --json

mv DEMO.PZI LINKED.PZI
step U LINKED
step L DEMO.LZI
same DEMO.PZI LINKED.PZI "bank relinked from the TEMP files against the linked bank"

step UF DEMO
step UW DEMO
printf '(TEMP_nnn.WAV: the tones as WAV files, to play with any player)\n'
step CZ DEMO
mv DEMO.PZI ORIGINAL.PZI
step C DEMO
tail -c +2337 ORIGINAL.PZI > original.data
tail -c +2337 DEMO.PZI > converted.data
same original.data converted.data "data area after .PZI -> .P86 -> .PZI"
printf '\nAll files are in %s\n' "$(pwd)"
