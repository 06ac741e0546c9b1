# SPDX-License-Identifier: GPL-3.0-or-later
# What the command-line test scripts share; each sources it with the program under test first:
#   source "$(dirname "$0")/lib.sh" "$1"        (or ../cli/lib.sh from another folder)
# It sets `cli` (the program) and `work` (a scratch folder of this run, readable by every user,
# removed on exit), counts failures, and ends a script with `finish` and its success line.
# A script with more to undo on exit defines `before_cleanup`.

cli="$1"
[ -x "$cli" ] || {
    echo "FAIL: no program to test at [$cli]" >&2
    exit 1
}
work="$(mktemp -d /tmp/jumelix-test-XXXXXX)"
# Cases run as another user read and write beside the files of this folder.
chmod 755 "$work"
failures=0

# Only the script itself cleans up: a background job killed before its program started is a
# copy of this shell that would otherwise run the cleanup too, under the running script.
lib_owner=$BASHPID
lib_cleanup() {
    [ "$BASHPID" = "$lib_owner" ] || return
    if declare -F before_cleanup >/dev/null; then
        before_cleanup
    fi
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap lib_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

run() { # command...: stdout in $work/out, stderr in $work/err, status in $work/status
    "$@" >"$work/out" 2>"$work/err"
    echo $? >"$work/status"
}

expect() { # name, status the last run must have ended with, [a line its stderr must hold]
    local got
    got="$(cat "$work/status")"
    [ "$got" = "$2" ] || fail "$1: status $got, wanted $2 ($(head -3 "$work/err"))"
    if [ -n "${3-}" ]; then
        grep -qxF -- "$3" "$work/err" || fail "$1: message [$(cat "$work/err")], wanted [$3]"
    fi
}

expect_status() { # name, expected status, command...
    local name="$1" want="$2"
    shift 2
    run "$@"
    expect "$name" "$want"
}

expect_bytes() { # name, file, expected bytes (printf format)
    local expected
    expected="$(printf "$3" | od -An -tx1)"
    if [ "$(od -An -tx1 <"$2")" != "$expected" ]; then
        fail "$1: got $(od -c <"$2" | head -5)"
    fi
}

expect_same() { # name, file, expected file
    cmp -s "$2" "$3" || fail "$1: $(basename "$2") is not what it should be"
}

finish() { # the line printed when every check passed
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)" >&2
        exit 1
    fi
    echo "$1"
}

# The program under test is a POSIX one unless the caller says otherwise (JUMELIX_CLI_SYSTEM=
# windows: jumelix-cli.exe under Wine). Cases about Linux's own devices, /proc and FIFOs ask.
on_posix() { [ "${JUMELIX_CLI_SYSTEM:-posix}" = posix ]; }
