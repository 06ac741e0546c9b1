# SPDX-License-Identifier: GPL-3.0-or-later
# The libraries that open and write workbooks: libzip and expat for the zipped XML of .xlsx and
# .ods, FreeXL for the old binary .xls, libxlsxwriter for the .xlsx written. All from the
# distribution, found through pkg-config.
find_package(PkgConfig REQUIRED)
pkg_check_modules(JUMELIX_ZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(JUMELIX_EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(JUMELIX_FREEXL REQUIRED IMPORTED_TARGET freexl)
pkg_check_modules(JUMELIX_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
set(JUMELIX_SPREADSHEET_LIBRARIES PkgConfig::JUMELIX_ZIP PkgConfig::JUMELIX_EXPAT
    PkgConfig::JUMELIX_FREEXL PkgConfig::JUMELIX_XLSXWRITER)
