#!/usr/bin/env bash
# Writes THIRD-PARTY-NOTICES.txt for the Windows zip: each library linked
# into korvex.exe with its version, the Debian source package it was built
# from and its licence text, and how to rebuild korvex.exe with a changed
# library. Reads the sources that scripts/windows-audio-libs.sh unpacked.
#   scripts/windows-notices.sh DEPS_DIR > THIRD-PARTY-NOTICES.txt
set -euo pipefail
src=$1/src

# The Debian source package and version of an unpacked tree, from its .dsc.
debian_version() {
  local dsc
  dsc=$(ls "$src"/"$1"_*.dsc | head -1)
  basename "$dsc" .dsc | sed 's/_/ /'
}
package_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo "unknown"; }

cat <<TEXT
KORVEX for Windows: third-party notices
=======================================

korvex.exe is KORVEX linked statically with the libraries below, so that it
needs no DLL beyond Windows' own. Each was built for 64-bit Windows with
Debian's MinGW-w64 from the Debian source package named, unchanged but for
the build options in scripts/windows-audio-libs.sh.

Relinking with a changed library (GNU LGPL 2.1, section 6)
----------------------------------------------------------

libsndfile and libsoxr are under the GNU Lesser General Public License 2.1;
you may change them and link korvex.exe again with your version:

1. Get the KORVEX source (the same version as this zip) and a Debian
   machine (or container) of the release these packages come from.
2. Run scripts/test-windows.sh once. It fetches the exact source packages
   below into build-windows/deps/src/ and builds korvex.exe.
3. Change the library's source in build-windows/deps/src/NAME-VERSION/.
4. Remove build-windows/deps/done and build-windows/deps/done-NAME, and run
   scripts/test-windows.sh again: the library is rebuilt and korvex.exe
   linked with it (build-windows/korvex.exe).

The source packages are Debian's, at the versions given, from any Debian
mirror or from snapshot.debian.org.

TEXT

library() {
  local name=$1 title=$2 licence=$3
  shift 3
  local tree
  tree=$(ls -d "$src"/"$name"-[0-9]*/ | head -1)
  echo "$title"
  echo "$title" | sed 's/./-/g'
  echo
  echo "Debian source package: $(debian_version "$name")"
  echo "Licence: $licence"
  echo
  local file
  for file in "$@"; do
    cat "$tree/$file"
    echo
  done
  echo
}
library libsndfile "libsndfile" "GNU Lesser General Public License 2.1 or later" COPYING
library libsoxr "libsoxr (SoX Resampler Library)" "GNU Lesser General Public License 2.1 or later" LICENCE COPYING.LGPL
library flac "libFLAC" "BSD-style (Xiph.Org)" COPYING.Xiph
library libogg "libogg" "BSD-style (Xiph.Org)" COPYING
library libvorbis "libvorbis" "BSD-style (Xiph.Org)" COPYING
library opus "libopus" "BSD-style" COPYING

cat <<TEXT
The MinGW-w64 runtime and the GCC runtime libraries
---------------------------------------------------

Debian packages: mingw-w64-x86-64-dev $(package_version mingw-w64-x86-64-dev),
gcc-mingw-w64-x86-64-posix-runtime $(package_version gcc-mingw-w64-x86-64-posix-runtime).
The GCC runtime libraries (libgcc, libstdc++) are under the GNU General
Public License 3 with the GCC Runtime Library Exception, which allows them
in a program under any licence. The MinGW-w64 runtime and its thread
library (winpthreads) carry the notices below.

TEXT
cat /usr/share/doc/mingw-w64-x86-64-dev/copyright
