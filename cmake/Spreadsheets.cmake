# SPDX-License-Identifier: GPL-3.0-or-later
# The libraries that open and write workbooks: libzip and expat for the zipped XML of .xlsx and
# .ods, FreeXL for the old binary .xls, libxlsxwriter for the .xlsx written. All from the
# distribution, found through pkg-config.
find_package(PkgConfig REQUIRED)
if(WIN32 AND CMAKE_CROSSCOMPILING)
  # The Windows build finds only the libraries built for Windows (scripts/windows-deps), never
  # the build machine's own.
  set(pkgconfig_dirs)
  foreach(root IN LISTS JUMELIX_WINDOWS_ROOTS)
    if(EXISTS ${root}/lib/pkgconfig)
      list(APPEND pkgconfig_dirs ${root}/lib/pkgconfig)
    endif()
  endforeach()
  string(REPLACE ";" ":" pkgconfig_dirs "${pkgconfig_dirs}")
  set(ENV{PKG_CONFIG_LIBDIR} "${pkgconfig_dirs}")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
pkg_check_modules(JUMELIX_ZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(JUMELIX_EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(JUMELIX_FREEXL REQUIRED IMPORTED_TARGET freexl)
pkg_check_modules(JUMELIX_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
set(JUMELIX_SPREADSHEET_LIBRARIES PkgConfig::JUMELIX_ZIP PkgConfig::JUMELIX_EXPAT
    PkgConfig::JUMELIX_FREEXL PkgConfig::JUMELIX_XLSXWRITER)
if(WIN32)
  # Built static for Windows: their headers must not ask for DLL imports, and what they use
  # themselves comes along (zlib; Windows' registry calls for libzip; the iconv and charset
  # shims for FreeXL).
  find_library(JUMELIX_ICONV_LIBRARY iconv REQUIRED)
  find_library(JUMELIX_CHARSET_LIBRARY charset REQUIRED)
  find_library(JUMELIX_ZLIB_LIBRARY NAMES libz.a z REQUIRED)
  list(APPEND JUMELIX_SPREADSHEET_LIBRARIES ${JUMELIX_ICONV_LIBRARY} ${JUMELIX_CHARSET_LIBRARY}
       ${JUMELIX_ZLIB_LIBRARY} advapi32)
  set(JUMELIX_SPREADSHEET_DEFINITIONS ZIP_STATIC XML_STATIC)
endif()
