# SPDX-License-Identifier: GPL-3.0-or-later
# What the Windows scripts share: the versions of Debian 12's source packages they build and the
# cache folder named after them.
ICU_VERSION=72.1
QT_VERSION=6.4.2
MINGW=x86_64-w64-mingw32
WINDOWS_CACHE="${JUMELIX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/jumelix/windows/icu-$ICU_VERSION-qt-$QT_VERSION}"
# The compiler's runtime DLLs (libstdc++, libgcc_s, winpthread) for the posix thread model.
mingw_runtime_dirs() {
  local gccdir
  gccdir="$(dirname "$("$MINGW-g++-posix" -print-libgcc-file-name)")"
  printf '%s\n' "$gccdir" "/usr/$MINGW/lib"
}
