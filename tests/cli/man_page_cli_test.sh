#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page made from --help: every option --help prints is in it, and man formats it
# without a warning.
#   man_page_cli_test.sh JUMELIX_CLI PAGE
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh" "$1"
page="$2"

[ -s "$page" ] || fail "no manual page at $page"
"$cli" --help >"$work/help" || fail "--help ended with status $?"
# The options as --help prints them: a word of one or two dashes then a letter, not inside a
# word (en-tête, utf-8 are no options).
grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' "$work/help" | sed 's/^[^-]*//' |
    sort -u >"$work/options"
# Both kinds are read, or the check below would hold for nothing.
grep -qx -- '-o' "$work/options" && grep -qx -- '--dry-run' "$work/options" ||
    fail "options read from --help: $(tr '\n' ' ' <"$work/options")"
# The page's text with roff's escaped dashes and font changes taken out.
sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page" >"$work/page"
while read -r option; do
    grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" "$work/page" ||
        fail "the page lacks $option"
done <"$work/options"

if command -v man >/dev/null; then
    LC_ALL=fr_FR.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/shown" 2>"$work/warnings"
    [ -s "$work/warnings" ] && fail "man warns: $(head -5 "$work/warnings")"
    grep -q 'dry-run' "$work/shown" || fail "the page shows no option: $(head -5 "$work/shown")"
fi

finish "all manual page checks passed"
