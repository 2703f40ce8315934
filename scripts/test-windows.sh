#!/usr/bin/env bash
# Builds korvex.exe and the release zips (scripts/build-windows.sh) and the
# test suite for 64-bit Windows, runs the suite under Wine, follows the
# notices' relinking steps with a changed library, and runs the demo cycle
# with korvex.exe under Wine and with the Linux binary, checking that every
# file and every redirected console byte is the same. The Wine prefix lives
# in build-windows/, never in the home folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev autoconf automake libtool mandoc locales python3
# Wine names files in the host's charset: a UTF-8 locale, and a Japanese one
# for the run under code page 932.
locale -a | grep -qi '^ja_JP.utf8$' || localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
export LC_ALL=C.UTF-8

root=$(pwd)
dir=build-windows
export WINEPREFIX=$root/$dir/wineprefix
export WINEDEBUG=-all
mkdir -p "$dir"
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
# One wine server for the whole run: each test program is a new Wine
# process, and one that starts while the server of the last is shutting
# down may fail before its first line.
# Wine's own helper processes (services, the device manager, explorer) are
# started here, with no pipe of the tests to hold on to while they live.
wineserver -k >/dev/null 2>&1 || true
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1
# korvex.exe, with libsndfile and its codecs from Debian's sources (built
# once), and the release zips.
scripts/build-windows.sh
export KORVEX_WINDOWS_DEPS=$root/$dir/deps/prefix
# The test list is read from the built test program under Wine.
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

# korvex.exe imports kernel32 and msvcrt only, both known to Windows (loaded
# from System32 whatever the search order), nothing that sets a stack guard
# up through the CryptoAPI before main, and loads no library by name.
imports=$(x86_64-w64-mingw32-objdump -p "$dir/korvex.exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for dll in $imports; do
  case "$dll" in
    kernel32.dll|msvcrt.dll) ;;
    *) echo "korvex.exe imports $dll" >&2; exit 1 ;;
  esac
done
if x86_64-w64-mingw32-objdump -p "$dir/korvex.exe" | grep -Eq "CryptAcquireContext|CryptGenRandom|SystemFunction036"; then
  echo "korvex.exe calls the CryptoAPI" >&2
  exit 1
fi
echo "korvex.exe imports: $(echo $imports)"

# Every library Wine's loader touches for a run that decodes and resamples
# audio, as +loaddll lists them for korvex.exe's own process: the
# planted-DLL test plants a DLL of each name beside the program.
probe=$root/$dir/loaddll
rm -rf "$probe" && mkdir -p "$probe"
python3 - "$probe/K.WAV" <<'PYTHON'
import struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
    w.writeframes(b"".join(struct.pack("<h", (k * 97) % 20000 - 10000) for k in range(2205)))
PYTHON
printf '#OUT\r\n#K.WAV,4000\r\n' > "$probe/S.LFI"
(cd "$probe" && WINEDEBUG=+loaddll wine "$root/$dir/korvex.exe" L S > /dev/null 2> loaddll.log)
pid=$(grep -a 'Loaded L".*korvex\.exe"' "$probe/loaddll.log" | head -1 | cut -d: -f1)
KORVEX_LOADED_DLLS=$(grep -a "^$pid:.*Loaded L" "$probe/loaddll.log" | sed -n 's/.*\\\([^\\"]*\)\.dll".*/\1/p' |
  tr 'A-Z' 'a-z' | sort -u | paste -sd, -)
[ -n "$KORVEX_LOADED_DLLS" ] || { echo "+loaddll showed no library for korvex.exe" >&2; exit 1; }
export KORVEX_LOADED_DLLS
echo "libraries Wine's loader touches for korvex.exe: $KORVEX_LOADED_DLLS"

# Tests that cannot hold on Windows, by name, with the reason:
skipped=(
  # Two names that differ only in letter case are one file on Windows.
  Link.BankThatIsAnInputIsRefused
  Link.OutputsReplaceTheirCaseVariants
  Info.ExactSpellingWinsThenFirstInByteOrder
  DirectoryCache.EachFolderReadOnce
  # The root of the current drive is not the test's "/".
  Info.TrailingSemicolonTriesRoot
  # A pseudo-terminal is POSIX's; Windows consoles are checked by hand.
  Shell.ColourForEachConsole
  Shell.FileNamesKeepTheirCharacters
  # Names typed on the command line arrive through the wide command line,
  # so Shift-JIS bytes there reach korvex as UTF-8.
  Shell.DefinitionFileNamesAreWholeCharacters
  # The environment reaches Windows as Unicode: a folder's UTF-8 bytes never
  # meet a Shift-JIS name there (Windows.JapaneseFoldersInTheSearchPath).
  Shell.Utf8FolderOnTheSearchPathHoldsShiftJisNames
  # A thousand search-path folders exceed the 32,767 characters that a
  # Windows environment variable holds.
  OpenWithSearch.MissingFoldersCostOnce
  # MP3 needs mpg123 and LAME, which the Windows libsndfile leaves out.
  AudioLink.Mp3LinksAndMp4IsRefused
  # Needs a console to send Ctrl-C through: run below on a pseudo-terminal.
  Windows.CtrlCRemovesTheTemporary
)
exclude=$(IFS='|'; echo "^(${skipped[*]})\$")
# Wine starts processes slowly under load: at most 8 test programs at once.
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
# KORVEX_WINE_ROUNDS=N runs the suite N times in a row (each must pass).
# The starter (cmake/wine-start.sh) notes each start it had to try again.
export KORVEX_WINE_RETRY_LOG=$root/$dir/wine-retries.log
: > "$KORVEX_WINE_RETRY_LOG"
for round in $(seq "${KORVEX_WINE_ROUNDS:-1}"); do
  [ "${KORVEX_WINE_ROUNDS:-1}" -eq 1 ] || echo "round $round"
  KORVEX_EXPECT_ANSI_CODE_PAGE=1252 ctest --test-dir "$dir" -j "$jobs" --output-on-failure -E "$exclude"
done
echo "starts Wine gave up on, tried again: $(wc -l < "$KORVEX_WINE_RETRY_LOG")"

# The same names and folders under a Japanese Windows, whose ANSI code page
# is 932 (the run above had Wine's default, 1252; each checks which it has).
LC_ALL=ja_JP.UTF-8 KORVEX_EXPECT_ANSI_CODE_PAGE=932 wine "$dir/tests/korvex_tests.exe" \
  --gtest_filter='Windows.JapaneseFoldersInTheSearchPath:Windows.NamesTypedOnTheCommandLine*:Windows.InterfaceLanguageDecides' \
  > "$dir/code-page-932.log" 2>&1 || { cat "$dir/code-page-932.log"; exit 1; }
grep -E "PASSED" "$dir/code-page-932.log"

# Ctrl-C travels through a console, which Wine gives a program started on a
# terminal: the test runs on a pseudo-terminal of its own.
ctrl_log=$dir/ctrl-c.log
script -qec "wine $dir/tests/korvex_tests.exe --gtest_filter=Windows.CtrlCRemovesTheTemporary" /dev/null \
  | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r' > "$ctrl_log" || true
# (the console draws blanks as cursor moves, so the words run together)
if ! grep -Eq "PASSED.*1 ?test" "$ctrl_log" || grep -q "SKIPPED" "$ctrl_log"; then
  cat "$ctrl_log"
  echo "Windows.CtrlCRemovesTheTemporary failed" >&2
  exit 1
fi
echo "Ctrl-C under Wine: only the older bank, no temporary"

# What a Windows user downloads, and what the notices promise of it.
scripts/check-windows-release.sh

# The demo cycle, once with korvex.exe under Wine and once on Linux.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target korvex >/dev/null
cycle() {
  local korvex=$1 out=$2
  rm -rf "$out" && mkdir -p "$out"
  cp examples/*.PC8 examples/*.FPV examples/*.PPI examples/*.LFI "$out"/
  (
    cd "$out"
    export LC_ALL=C KORVEX_LANG=ja
    for words in "LA DEMO" "I DEMO" "IP DEMO" "IQ DEMO" "IZ DEMO" "IH DEMO" "I DEMO --json" "U DEMO" "L DEMO.LZI" \
        "UF DEMO" "UW DEMO" "CZ DEMO" "C DEMO.P86" "I NONE" "X DEMO"; do
      # shellcheck disable=SC2086
      $korvex $words > "console-${words// /-}.txt" || echo "status $?" >> "console-${words// /-}.txt"
    done
  )
}
cycle "wine $root/$dir/korvex.exe" "$dir/demo-windows"
cycle "$root/build/korvex" "$dir/demo-linux"
diff -r "$dir/demo-linux" "$dir/demo-windows"
echo "demo cycle under Wine: the same files and console bytes as on Linux"
