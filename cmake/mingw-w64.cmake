# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the POSIX thread model, which
# std::thread needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(JUMELIX_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${JUMELIX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JUMELIX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${JUMELIX_MINGW}-windres)
set(CMAKE_AR ${JUMELIX_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${JUMELIX_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the mingw sysroot and from the folders the caller adds to
# CMAKE_PREFIX_PATH (the cross-built ICU and Qt); programs are the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${JUMELIX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Test programs run under Wine.
find_program(JUMELIX_WINE NAMES wine)
if(JUMELIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${JUMELIX_WINE})
endif()
