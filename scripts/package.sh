#!/usr/bin/env bash
# Builds the Debian package korvex_VERSION_ARCH.deb in build-package/,
# lints the manual page and the package, and, when run as root, installs the
# package with apt-get, runs korvex from it once and removes it again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh mandoc lintian dpkg-dev file

# Warnings and errors fail; style notes about pages this machine lacks
# (SEE ALSO names sox and aplay) do not.
mandoc -Tlint -Wwarning docs/man/korvex.1
dir=build-package
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKORVEX_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
rm -f "$dir"/korvex_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$(pwd)/$dir"/korvex_*.deb)
echo "built $deb"
lintian --fail-on error "$deb" 2>/dev/null
echo "lintian: no errors"

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the package is not installed"
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >/dev/null
out=$(/usr/bin/korvex)
case "$out" in
  "Korvex 'KORVEX.EXE' ver.1.0b"*) echo "installed korvex runs" ;;
  *) echo "installed korvex printed: $out" >&2; exit 1 ;;
esac
test -f /usr/share/man/man1/korvex.1.gz
test -f /usr/share/bash-completion/completions/korvex
apt-get remove -y -qq korvex >/dev/null
echo "package passed"
