#!/usr/bin/env bash
# Builds KORVEX with its tests and runs every test.
#   scripts/test.sh            normal build in build/
#   scripts/test.sh sanitize   AddressSanitizer + UBSan build in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")/.."
# sox, lame, flac, oggenc and opusenc write the audio files of the encoder
# tests; Chromium opens the bank page, driven by a python3 script; strace
# counts the writes of held console output; chattr (e2fsprogs) makes an
# append-only folder and setpriv (util-linux) runs korvex as another user.
scripts/deps.sh sox lame flac vorbis-tools opus-tools ffmpeg acl e2fsprogs util-linux chromium python3 strace nodejs

mode=${1:-normal}
jobs=$(nproc 2>/dev/null || echo 2)
case "$mode" in
  normal)
    dir=build
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DKORVEX_WERROR=ON ;;
  sanitize)
    dir=build-sanitize
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DKORVEX_WERROR=ON -DKORVEX_SANITIZE=ON
    export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
    export LSAN_OPTIONS=suppressions=$(pwd)/tests/fuzz/lsan.supp
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ;;
  *) echo "usage: scripts/test.sh [normal|sanitize]" >&2; exit 2 ;;
esac
cmake --build "$dir" -j "$jobs"
# axe-core checks the bank page's accessibility in the browser test; it is
# fetched from npm for the tests only (the page itself needs nothing).
if command -v npm >/dev/null 2>&1 && [ ! -f "$dir/npm/node_modules/axe-core/axe.min.js" ]; then
  mkdir -p "$dir/npm"
  (cd "$dir/npm" && timeout 300 npm install --no-save --no-audit --no-fund axe-core@4 >/dev/null 2>&1) ||
    echo "axe-core could not be installed: the page's accessibility check is skipped" >&2
fi
ctest --test-dir "$dir" -j "$jobs" --output-on-failure
