#!/usr/bin/env bash
# Builds libsndfile and its codecs (ogg, vorbis, flac, opus) and libsoxr as static
# MinGW-w64 libraries from Debian's own source packages, into
# build-windows/deps/prefix. The sources come through a private deb-src list
# of the same archive and suite that the machine's own apt sources name; the
# machine's apt set-up is left as it is; with KORVEX_DEBIAN_SOURCES naming a
# folder of source packages (.dsc and the files it lists, as the sources zip
# holds them) those are unpacked instead, and nothing is fetched. Each
# library is built once: a second run finds it in the build tree.
#   scripts/windows-audio-libs.sh      (prints the prefix)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
deps=$root/build-windows/deps
prefix=$deps/prefix
mkdir -p "$deps" "$prefix"
# The way the libraries are built; a tree built another way is built again
# (the sources stay).
recipe="3: no stack protector, no fortified string calls"
if [ "$(cat "$deps/recipe" 2>/dev/null)" != "$recipe" ]; then
  rm -rf "$deps"/done* "$deps"/build-* "$prefix"
  mkdir -p "$prefix"
  for tree in "$deps"/src/*-[0-9]*/; do
    [ -f "$tree/Makefile" ] && (cd "$tree" && make distclean >/dev/null 2>&1 || true)
  done
  echo "$recipe" > "$deps/recipe"
fi
if [ -f "$deps/done" ] && [ -f "$deps/done-libsoxr" ]; then
  echo "$prefix"
  exit 0
fi
if [ -n "${KORVEX_DEBIAN_SOURCES:-}" ]; then
  mkdir -p "$deps/src"
  for dsc in "$KORVEX_DEBIAN_SOURCES"/*.dsc; do
    package=$(basename "$dsc" | cut -d_ -f1)
    ls -d "$deps"/src/"$package"-[0-9]*/ >/dev/null 2>&1 && continue
    cp "$KORVEX_DEBIAN_SOURCES/$package"_* "$deps/src/"
    # (the checksums are checked; the signatures cannot be without the
    # maintainers' keys)
    (cd "$deps/src" && dpkg-source -x "$(basename "$dsc")" >/dev/null 2>&1)
  done
fi
[ -d "$deps/src" ] && ls "$deps"/src/libsndfile-[0-9]*/ >/dev/null 2>&1 && have_sources=1 || have_sources=0
ls "$deps"/src/libsoxr-[0-9]*/ >/dev/null 2>&1 && have_soxr=1 || have_soxr=0

fetch_sources() {
  # The first Debian archive and suite of the machine's apt sources, one-line
  # or deb822 form.
  archive=""
  suite=""
  signed_by=""
  while read -r line; do
    case "$line" in
      "deb "*)
        set -- $line
        shift
        [[ "$1" == \[* ]] && { signed_by=$(echo "$1" | sed -n 's/.*signed-by=\([^] ]*\).*/\1/p'); shift; }
        archive=$1
        suite=$2
        break
        ;;
    esac
  done < <(cat /etc/apt/sources.list 2>/dev/null || true)
  if [ -z "$archive" ]; then
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      archive=$(awk '/^URIs:/ {print $2; exit}' "$f")
      suite=$(awk '/^Suites:/ {print $2; exit}' "$f")
      signed_by=$(awk '/^Signed-By:/ {print $2; exit}' "$f")
      [ -n "$archive" ] && break
    done
  fi
  [ -n "$archive" ] && [ -n "$suite" ] || { echo "no Debian archive in the apt sources" >&2; exit 1; }

  apt_dir=$deps/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
  option=""
  [ -n "$signed_by" ] && option="[signed-by=$signed_by] "
  echo "deb-src ${option}$archive $suite main" > "$apt_dir/sources.list"
  apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  apt-get "${apt_options[@]}" -qq update
  if [ "$have_sources" -eq 0 ]; then
    (cd "$deps/src" && apt-get "${apt_options[@]}" -qq source libogg libvorbis opus flac libsndfile >/dev/null 2>&1)
  fi
  if [ "$have_soxr" -eq 0 ]; then
    (cd "$deps/src" && apt-get "${apt_options[@]}" -qq source libsoxr >/dev/null 2>&1)
  fi
}
if [ "$have_sources" -eq 0 ] || [ "$have_soxr" -eq 0 ]; then
  fetch_sources
fi

export KORVEX_WINDOWS_DEPS=$prefix
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
jobs=$(nproc 2>/dev/null || echo 2)
host=(--host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix --prefix="$prefix" --disable-shared --enable-static)
toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF)
log=$deps/build.log
: > "$log"
autotools() {
  local name=$1
  shift
  [ -f "$deps/done-$name" ] && return
  (cd "$deps"/src/"$name"-[0-9]*/ && ./configure "${host[@]}" "$@" && make -j "$jobs" && make install) >> "$log" 2>&1
  touch "$deps/done-$name"
}
cmake_build() {
  local name=$1
  shift
  [ -f "$deps/done-$name" ] && return
  local source
  source=$(ls -d "$deps"/src/"$name"-[0-9]*/ | head -1)
  cmake -S "$source" -B "$deps/build-$name" "${toolchain[@]}" "$@" >> "$log" 2>&1
  cmake --build "$deps/build-$name" -j "$jobs" >> "$log" 2>&1
  cmake --install "$deps/build-$name" >> "$log" 2>&1
  touch "$deps/done-$name"
}
autotools libogg
autotools libvorbis --disable-docs --disable-examples --disable-oggtest
# No library is built with the stack protector or the fortified string
# calls: MinGW's runtime for them (libssp) sets its guard up through the
# CryptoAPI before main, which loads DLLs that Windows finds through the
# search order.
autotools opus --disable-doc --disable-extra-programs --disable-stack-protector CPPFLAGS=-D_FORTIFY_SOURCE=0
cmake_build flac -DBUILD_DOCS=OFF -DBUILD_CXXLIBS=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF
# FLAC is linked statically: its functions are no DLL imports.
cmake_build libsndfile -DCMAKE_C_FLAGS=-DFLAC__NO_DLL -DENABLE_STACK_SMASH_PROTECTION=OFF -DENABLE_CPACK=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF -DBUILD_REGTEST=OFF \
  -DINSTALL_PKGCONFIG_MODULE=ON
touch "$deps/done"
# libsoxr without OpenMP (one thread, no DLL behind it), with its pkg-config file.
cmake_build libsoxr -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
  -DWITH_VR32=OFF
echo "$prefix"
