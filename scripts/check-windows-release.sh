#!/usr/bin/env bash
# Checks what scripts/build-windows.sh made for a Windows user: the zip's
# files and line ends, the notices (every component that is built in, the
# check that refuses a licence left out), the sources zip, and the
# notices' relinking steps, followed from the sources zip with a changed
# libsndfile until the new korvex.exe holds the change.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
version=$(sed -n 's/^project(korvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
release=$root/build-windows/release
zip=$release/korvex-$version-windows-x86_64.zip
sources_zip=$release/korvex-$version-windows-sources.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "windows release: $*" >&2; exit 1; }

# The zip: the program, the manual, the texts as Windows' editors read them.
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
top=$work/zip/korvex-$version-windows-x86_64
for file in korvex.exe korvex.html LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt; do
  [ -s "$top/$file" ] || fail "the zip lacks $file"
done
for file in LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt; do
  if grep -qv $'\r$' "$top/$file"; then fail "$file has a line without CR LF"; fi
done
# The README is the Windows one: unzipping, PATH, the manual, no MP3.
for words in "unzip the folder" "PATH" "korvex.html" "no MP3 decoder" "korvex-$version-windows-sources.zip"; do
  grep -q "$words" "$top/README.txt" || fail "README.txt does not say \"$words\""
done
if grep -Eq "apt-get|man korvex|/usr/" "$top/README.txt"; then fail "README.txt speaks of Linux"; fi
grep -q "ファイルオープンができません。" "$top/korvex.html" || grep -q "&#x30D5;&#x30A1;" "$top/korvex.html" ||
  fail "korvex.html lost the Japanese messages"

# The notices name every component inside korvex.exe with its licence text.
notices=$top/THIRD-PARTY-NOTICES.txt
while IFS='|' read -r what words; do
  grep -qF "$words" "$notices" || fail "the notices lack $what (\"$words\")"
done <<TABLE
libsndfile's licence|libsndfile: COPYING
libsndfile's copyright|Erik de Castro Lopo
ALAC, Apache-2.0|libsndfile: src/ALAC/LICENSE
ALAC's copyright|Apple Inc.
the Apache licence's text|TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION
GSM 06.10|libsndfile: src/GSM610/COPYRIGHT
GSM 06.10's notice|Jutta Degener and Carsten Bormann
G.72x, Sun's notice|This source code is a product of Sun Microsystems, Inc.
libsoxr's licence|libsoxr: LICENCE
pffft|Julien Pommier
pffft's licence|licence Spherepack
Ooura's FFT|Takuya OOURA
libFLAC|flac: COPYING.Xiph
libogg|libogg: COPYING
libvorbis|libvorbis: COPYING
libopus|opus: COPYING
the LGPL's text|GNU LESSER GENERAL PUBLIC LICENSE
the GCC runtime exception|GCC RUNTIME LIBRARY EXCEPTION
winpthreads|winpthreads
the sources zip|korvex-$version-windows-sources.zip
the relinking steps|KORVEX_DEBIAN_SOURCES=../debian-sources scripts/build-windows.sh
TABLE

# The check behind the notices: a built file whose licence has no text, or
# that no Files paragraph covers, fails them; with the text they pass.
fake=$work/deps
mkdir -p "$fake/src/fake-1.0/debian" "$fake/build-fake/CMakeFiles/fake.dir" "$fake/prefix/lib"
echo "int fake;" > "$fake/src/fake-1.0/a.c"
echo "Copyright 2026 A. Author" >> "$fake/src/fake-1.0/a.c"
printf 'build-fake/CMakeFiles/fake.dir/a.c.obj: %s\n' "$fake/src/fake-1.0/a.c" \
  > "$fake/build-fake/CMakeFiles/fake.dir/a.c.obj.d"
: > "$fake/build-fake/CMakeFiles/fake.dir/a.c.obj"
(cd "$fake/build-fake/CMakeFiles/fake.dir" && x86_64-w64-mingw32-ar rc "$fake/build-fake/libfake.a" a.c.obj)
cp "$fake/build-fake/libfake.a" "$fake/prefix/lib/"
echo "$fake/prefix/lib/libfake.a" > "$work/archives"
header="Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
while IFS='|' read -r status copyright words; do
  printf '%s\n\n%b\n' "$header" "$copyright" > "$fake/src/fake-1.0/debian/copyright"
  got=0
  python3 scripts/windows_notices.py "$fake" "$work/archives" S.zip > "$work/out" 2> "$work/err" || got=$?
  [ "$got" -eq "$status" ] || fail "the notices' check gave $got, not $status, for: $copyright"
  grep -qF "$words" "$work/out" "$work/err" || fail "the notices' check did not say \"$words\" for: $copyright"
done <<'TABLE'
1|Files: *\nCopyright: 2026 A. Author\nLicense: Fake-1|no text for the licence Fake-1 of a.c
1|Files: other/*\nCopyright: 2026 A. Author\nLicense: Fake-1\n Fake licence text.|a.c matches no Files paragraph
1|Files: *\nCopyright: 2026 A. Author\nLicense: Fake-1\n See /usr/share/common-licenses/Fake-1.|the licence text /usr/share/common-licenses/Fake-1 is not on this machine
0|Files: *\nCopyright: 2026 A. Author\nLicense: Fake-1\n\nLicense: Fake-1\n Fake licence text.|Fake licence text.
0|Files: *\nCopyright: 2026 A. Author\nLicense: Fake-1\n Fake licence text.|Copyright 2026 A. Author
TABLE
echo "the notices: every component inside korvex.exe; a licence left out fails them"

# The sources zip: the source packages and the scripts that build them.
mkdir "$work/sources"
(cd "$work/sources" && cmake -E tar xf "$sources_zip")
sources=$work/sources/korvex-$version-windows-sources
for package in libsndfile libsoxr flac libogg libvorbis opus; do
  ls "$sources/debian-sources/$package"_*.dsc >/dev/null 2>&1 || fail "the sources zip lacks $package"
done
[ -x "$sources/korvex/scripts/build-windows.sh" ] || fail "the sources zip lacks scripts/build-windows.sh"

# The relinking steps as the notices give them: build from the sources zip,
# change libsndfile, remove the two marks, build again; the new korvex.exe
# holds the change.
cd "$sources/korvex"
KORVEX_DEBIAN_SOURCES=../debian-sources scripts/build-windows.sh > "$work/step1.log" 2>&1 ||
  { cat "$work/step1.log"; fail "step 1 of the relinking steps failed"; }
grep -Eaq "libsndfile-[0-9.]+-relinked" build-windows/korvex.exe && fail "korvex.exe holds the change before it is made"
sed -i 's/PACKAGE_NAME "-" PACKAGE_VERSION ;/PACKAGE_NAME "-" PACKAGE_VERSION "-relinked" ;/' \
  build-windows/deps/src/libsndfile-*/src/sndfile.c
rm build-windows/deps/done build-windows/deps/done-libsndfile
KORVEX_DEBIAN_SOURCES=../debian-sources scripts/build-windows.sh > "$work/step3.log" 2>&1 ||
  { cat "$work/step3.log"; fail "step 3 of the relinking steps failed"; }
grep -Eaq "libsndfile-[0-9.]+-relinked" build-windows/korvex.exe ||
  fail "korvex.exe was not linked again with the changed libsndfile"
echo "the relinking steps: korvex.exe linked again with a changed libsndfile"
