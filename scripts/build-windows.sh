#!/usr/bin/env bash
# Cross-builds korvex.exe for 64-bit Windows with MinGW-w64 (warnings are
# errors), with libsndfile, its codecs and libsoxr built in from Debian's
# source packages, and makes what a Windows user downloads:
#   build-windows/release/korvex-VERSION-windows-x86_64.zip
#     korvex.exe, the manual as korvex.html, LICENSE.txt, README.txt and
#     THIRD-PARTY-NOTICES.txt (made from the build: the check fails the build
#     when a built source's licence is not in it), texts with CR LF;
#   build-windows/release/korvex-VERSION-windows-sources.zip
#     the libraries' Debian source packages and the KORVEX source with these
#     scripts: everything needed to build korvex.exe again.
# KORVEX_DEBIAN_SOURCES=DIR builds from the source packages in DIR (the
# sources zip's debian-sources/) instead of fetching them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh g++-mingw-w64-x86-64-posix dpkg-dev autoconf automake libtool mandoc python3
export LC_ALL=C.UTF-8

dir=build-windows
mkdir -p "$dir"
KORVEX_WINDOWS_DEPS=$(scripts/windows-audio-libs.sh)
export KORVEX_WINDOWS_DEPS
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=ON -DKORVEX_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" --target korvex >/dev/null
echo "built $dir/korvex.exe"

version=$(sed -n 's/^project(korvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sources_name=korvex-$version-windows-sources
release=$dir/release/korvex-$version-windows-x86_64
rm -rf "$dir/release" && mkdir -p "$release"
python3 scripts/windows_notices.py "$KORVEX_WINDOWS_DEPS/.." "$dir/linked-archives.txt" "$sources_name.zip" \
  > "$dir/THIRD-PARTY-NOTICES"
crlf() { sed 's/\r$//; s/$/\r/' "$1" > "$2"; }
cp "$dir/korvex.exe" "$release/"
crlf LICENSE "$release/LICENSE.txt"
sed "s/@KORVEX_VERSION@/$version/g" packaging/windows/README.txt |
  awk 'NR == 1 { title = length($0) } NR == 2 { $0 = sprintf("%*s", title, ""); gsub(/ /, "=") } { print }' \
  > "$dir/README.txt"
crlf "$dir/README.txt" "$release/README.txt"
crlf "$dir/THIRD-PARTY-NOTICES" "$release/THIRD-PARTY-NOTICES.txt"
mandoc -Thtml docs/man/korvex.1 > "$release/korvex.html"
(cd "$dir/release" && cmake -E tar cf "korvex-$version-windows-x86_64.zip" --format=zip "korvex-$version-windows-x86_64")
echo "built $dir/release/korvex-$version-windows-x86_64.zip"

# The sources: each library's source package as Debian publishes it, and
# this tree without its build folders.
sources=$dir/release/$sources_name
mkdir -p "$sources/debian-sources" "$sources/korvex"
for dsc in "$KORVEX_WINDOWS_DEPS"/../src/*.dsc; do
  package=$(basename "$dsc" | cut -d_ -f1)
  cp "$(dirname "$dsc")/$package"_* "$sources/debian-sources/"
done
tar -cf - --exclude='./build*' --exclude=./.git . | tar -xf - -C "$sources/korvex"
cat > "$sources/README.txt" <<TEXT
The source of korvex-$version-windows-x86_64.zip
$(echo "The source of korvex-$version-windows-x86_64.zip" | sed 's/./=/g')

debian-sources/  the Debian source packages of the libraries linked into
                 korvex.exe (.dsc, .orig and .debian files; dpkg-source -x
                 unpacks each)
korvex/          the KORVEX source, with the scripts that build the
                 libraries and korvex.exe

To build korvex.exe from these, on a Debian 12 machine or container as root:

    cd korvex
    KORVEX_DEBIAN_SOURCES=../debian-sources scripts/build-windows.sh

THIRD-PARTY-NOTICES.txt in the program's zip says how to link korvex.exe
again with a changed library.
TEXT
crlf "$sources/README.txt" "$sources/README.txt.crlf" && mv "$sources/README.txt.crlf" "$sources/README.txt"
(cd "$dir/release" && cmake -E tar cf "$sources_name.zip" --format=zip "$sources_name")
echo "built $dir/release/$sources_name.zip"
