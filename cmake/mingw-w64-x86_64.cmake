# Cross-builds korvex.exe for 64-bit Windows with Debian's MinGW-w64 (the
# POSIX thread model, which GoogleTest needs), linked statically so that it
# needs no MinGW DLL, and runs the tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# KORVEX_WINDOWS_DEPS (in the environment): the prefix of the libraries
# cross-built for this target (scripts/windows-audio-libs.sh).
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $ENV{KORVEX_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No time stamp in the PE header: a rebuild from the same sources is the
# same file.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
# Wine, through a starter that tries again a start that Wine gave up on.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-start.sh)
# pkg-config looks only at libraries built for this target.
set(ENV{PKG_CONFIG_LIBDIR} "$ENV{KORVEX_WINDOWS_DEPS}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
