#!/usr/bin/env bash
# Builds the Debian package korvex_VERSION_ARCH.deb in build-package/,
# lints the manual page and the package, and checks it without touching the
# system's own packages: unpacked into a throw-away root, whose korvex runs
# once and whose manual page and completion are there, and, when run as
# root, its dependencies resolved by apt-get in a simulated install. A
# korvex the user installed stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh mandoc lintian dpkg-dev file groff-base

# Warnings and errors fail; style notes about pages this machine lacks
# (SEE ALSO names sox and aplay) do not.
mandoc -Tlint -Wwarning docs/man/korvex.1
# As man renders it: in a locale without Japanese (LANG=C) not a word from
# groff and no bracket left empty where a Japanese form was; in UTF-8 the
# Japanese forms are there.
page_words=$( { preconv -e UTF-8 docs/man/korvex.1 | groff -mandoc -Tascii -ww >/dev/null; } 2>&1)
[ -z "$page_words" ] || { echo "groff -Tascii on the manual: $page_words" >&2; exit 1; }
if preconv -e UTF-8 docs/man/korvex.1 | groff -mandoc -Tascii 2>/dev/null | grep -n '( *)\|( *,'; then
  echo "the manual in ASCII leaves empty brackets" >&2
  exit 1
fi
preconv -e UTF-8 docs/man/korvex.1 | groff -mandoc -Tutf8 2>/dev/null | grep -q 'ファイルオープンができません。'
echo "the manual: no word from groff in ASCII, Japanese in UTF-8"
dir=build-package
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKORVEX_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
rm -f "$dir"/korvex_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$(pwd)/$dir"/korvex_*.deb)
echo "built $deb"
lintian --fail-on error "$deb" 2>/dev/null
echo "lintian: no errors"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
out=$("$root/usr/bin/korvex")
case "$out" in
  "Korvex 'KORVEX.EXE' ver.1.0b"*) echo "the packaged korvex runs" ;;
  *) echo "the packaged korvex printed: $out" >&2; exit 1 ;;
esac
test -f "$root/usr/share/man/man1/korvex.1.gz"
test -f "$root/usr/share/bash-completion/completions/korvex"
test -f "$root/usr/share/doc/korvex/copyright"
if [ "$(id -u)" -eq 0 ]; then
  # Would the package install here? apt-get says, without installing.
  apt-get install --simulate -qq "$deb" >/dev/null
  echo "its dependencies resolve"
fi
echo "package passed"
