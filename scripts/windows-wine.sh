# SPDX-License-Identifier: GPL-3.0-or-later
# Wine for the Windows scripts: a prefix of their own, made once and quietly (no add-on
# installers, no debug chatter), and Linux folders named as Windows sees them (Z: is /).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine_prefix() {
  export WINEPREFIX="$1"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i > /dev/null 2>&1 || true
    wineserver -w || true
  fi
}
wine_path_of() {
  local dir="$1"
  printf 'Z:%s\n' "${dir//\//\\}"
}
# Where a Windows program of the build finds its DLLs: ICU's and the compiler's runtime (needs
# windows-common.sh).
wine_dll_path() {
  { wine_path_of "$WINDOWS_CACHE/icu/bin"; mingw_runtime_dirs | while read -r d; do wine_path_of "$d"; done; } | paste -sd';'
}
