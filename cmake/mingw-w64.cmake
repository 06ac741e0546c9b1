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

# Libraries and headers come only from the mingw sysroot and from the folders named in
# JUMELIX_WINDOWS_ROOTS (the cross-built ICU; Qt's own toolchain file adds Qt): never from the
# build machine's /usr, whose Linux headers and libraries would be taken for Windows ones.
# Programs are the build machine's own.
set(JUMELIX_WINDOWS_ROOTS "" CACHE STRING "Folders holding libraries built for Windows")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES JUMELIX_WINDOWS_ROOTS)
set(CMAKE_FIND_ROOT_PATH /usr/${JUMELIX_MINGW} ${JUMELIX_WINDOWS_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine.
find_program(JUMELIX_WINE NAMES wine)
if(JUMELIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${JUMELIX_WINE})
endif()
