#!/usr/bin/env bash
# Builds KORVEX and runs it on the bundled example data, in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target korvex >/dev/null

demo=build/demo
rm -rf "$demo" && mkdir -p "$demo"
cp examples/* "$demo"/
rm "$demo/DEMO.PZI"   # the link below makes it again
korvex=$(pwd)/build/korvex
cd "$demo"
# The console speaks UTF-8 here unless the locale says otherwise.
: "${KORVEX_CHARSET:=utf-8}"
export KORVEX_CHARSET

step() { printf '\n$ korvex %s\n' "$*"; "$korvex" "$@"; }

step LA DEMO
cmp -s DEMO.PZI "$OLDPWD/examples/DEMO.PZI" && echo "(DEMO.PZI is byte for byte the bundled bank)"
step I DEMO
step IP DEMO
step IQ DEMO
step IZ DEMO
printf '\nDefinition files written in %s:\n' "$demo"
for f in DEMO.LAI DEMO.MMI DEMO.LQI DEMO.LZI; do printf -- '--- %s\n' "$f"; tr -d '\r' < "$f"; done
