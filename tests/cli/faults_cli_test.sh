#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Faults a user meets with real pipes, devices, signals and disks: nothing is lost, nothing hangs.
# Each case drives jumelix-cli as a script would and checks the files left behind.
set -u
source "$(dirname "$0")/lib.sh" "$1"
mounted=""
before_cleanup() {
    [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
}

# The names in a folder, hidden ones included, one line.
entries() { ls -A "$1" | tr '\n' ' '; }

# A table of N rows: Nom;Prenom;Classe.
make_table() { # rows, file
    awk -v n="$1" 'BEGIN { printf "Nom;Prenom;Classe\r\n"; for (i = 1; i <= n; i++)
        printf "NOM%07d;Pr%d;%dA\r\n", i, i % 97, i % 7 }' >"$2"
}

old=$'ancien;contenu\r\nqui;compte\r\n'
printf '%s' "$old" >"$work/old"
is_old() { cmp -s "$1" "$work/old"; }

# 1. A save never empties a file before it has the new bytes, and a stalled input can be
# interrupted. The output has a second hard link, so it is written in place. (A job started
# with & ignores Ctrl-C, so INT is left to the save's own tests.)
for sig in TERM HUP; do
    dir="$work/stall-$sig"
    mkdir "$dir"
    printf '%s' "$old" >"$dir/t.csv"
    ln "$dir/t.csv" "$dir/twin.csv"
    (
        printf 'Nom;A\r\nx;1\r\n'
        sleep 30
    ) | "$cli" show /dev/stdin -o "$dir/t.csv" 2>"$dir/err" &
    pid=$!
    sleep 1
    is_old "$dir/t.csv" || fail "stalled input $sig: the output changed before its input ended"
    is_old "$dir/twin.csv" || fail "stalled input $sig: the second link changed"
    kill -"$sig" "$pid"
    # The process must end promptly, not when the pipe's writer gives up.
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "stalled input $sig: the signal was not honoured"
        kill -9 "$pid"
    fi
    wait "$pid" 2>/dev/null
    is_old "$dir/t.csv" || fail "stalled input $sig: the output lost its bytes"
    [ "$(entries "$dir")" = "err t.csv twin.csv " ] || fail "stalled input $sig: left $(entries "$dir")"
done
# A kill that cannot be caught leaves the old bytes where they were, not only in a backup.
dir="$work/stall-kill"
mkdir "$dir"
printf '%s' "$old" >"$dir/t.csv"
ln "$dir/t.csv" "$dir/twin.csv"
(
    printf 'Nom;A\r\nx;1\r\n'
    sleep 30
) | "$cli" show /dev/stdin -o "$dir/t.csv" 2>/dev/null &
pid=$!
sleep 1
kill -9 "$pid"
wait "$pid" 2>/dev/null
is_old "$dir/t.csv" || fail "stalled input killed: the output lost its bytes"

# 2. A named pipe as input waits for its writer, however late.
mkfifo "$work/pipe"
printf 'Nom;A\r\nx;1\r\ny;2\r\n' >"$work/late.csv"
"$cli" show "$work/pipe" -o "$work/from-pipe.csv" 2>"$work/err" &
pid=$!
sleep 1
cat "$work/late.csv" >"$work/pipe"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "late writer: status $status ($(cat "$work/err"))"
cmp -s "$work/late.csv" "$work/from-pipe.csv" || fail "late writer: the table did not come through"

# 3. Endless devices stop within seconds with a French message: a text ends at its first NUL.
# Random bytes may or may not make a table; either way the command ends, and says why.
for device in /dev/zero /dev/urandom; do
    for form in "" "--sort #1" "-o $work/device.csv"; do
        # shellcheck disable=SC2086
        timeout 20 "$cli" show "$device" $form >/dev/null 2>"$work/err"
        status=$?
        if [ "$device" = /dev/zero ]; then
            [ "$status" -eq 1 ] || fail "$device $form: status $status, wanted 1"
            grep -qxF "jumelix-cli: $device : Le fichier ne contient aucune ligne." "$work/err" ||
                fail "$device $form: $(cat "$work/err")"
        elif [ "$status" -eq 2 ] && [ "$form" = "--sort #1" ]; then
            # The separator may lie past the NUL while the kept text holds none: the table
            # then has no visible field, and naming one is the caller's mistake.
            grep -qF "champ inconnu dans la table 1 : #1" "$work/err" ||
                fail "$device $form: status 2 ($(cat "$work/err"))"
        else
            [ "$status" -le 1 ] || fail "$device $form: status $status ($(cat "$work/err"))"
            [ -s "$work/err" ] || fail "$device $form: nothing said of the bytes dropped"
        fi
    done
done
# The separator is chosen from the first line read up to its CR, past a NUL: "ab", NUL, ";"
# keeps the text "ab" with ";" as separator, so no field shows and "#1" names none.
printf 'ab\0;' >"$work/sep-after-nul.csv"
"$cli" show "$work/sep-after-nul.csv" --sort '#1' >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 2 ] && grep -qF "champ inconnu dans la table 1 : #1" "$work/err" ||
    fail "separator after the NUL: status $status ($(cat "$work/err"))"
# A 3 GB sparse file that starts with zeros ends at once; one whose table ends at a NUL is read
# to that NUL, and text far behind a hole is still seen and told.
truncate -s 3G "$work/sparse.csv"
timeout 20 "$cli" show "$work/sparse.csv" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "sparse file: status $status ($(cat "$work/err"))"
printf 'Nom;A\r\nx;1\r\n\0' >"$work/sparse2.csv"
truncate -s 3G "$work/sparse2.csv"
printf 'late' >>"$work/sparse2.csv"
timeout 20 "$cli" show "$work/sparse2.csv" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "sparse table: status $status ($(cat "$work/err"))"
[ "$(od -An -c "$work/out" | tr -d ' \n')" = 'Nom;A\r\nx;1\r\n' ] || fail "sparse table: $(od -c "$work/out")"
grep -q "texte ignor" "$work/err" || fail "sparse table: the text after the hole was not told"
rm -f "$work/sparse.csv" "$work/sparse2.csv"
# A stream without end or NUL stops at the memory budget, with the memory message. (A sanitized
# build maps terabytes of shadow memory and cannot run under an address-space limit.)
sanitized=""
if grep -qa __asan_init "$cli"; then sanitized=yes; fi
if [ -z "$sanitized" ]; then
    bash -c 'ulimit -v 400000; yes "Nom;Prenom;Classe" | timeout 60 "$0" show /dev/stdin --sort "#1"' \
        "$cli" >/dev/null 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "endless stream: status $status, wanted 1 ($(cat "$work/err"))"
    grep -q "Fichier trop volumineux" "$work/err" || fail "endless stream: $(cat "$work/err")"
    # A stream copied straight to a file is not held in memory: 150 MB under a 100 MB limit.
    make_table 4000000 "$work/big.csv"
    bash -c 'ulimit -v 100000; cat "$1" | "$0" show /dev/stdin -o "$2"' "$cli" "$work/big.csv" \
        "$work/big-copy.csv" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "stream copied straight: status $status ($(cat "$work/err"))"
    cmp -s "$work/big.csv" "$work/big-copy.csv" || fail "stream copied straight: bytes differ"
    rm -f "$work/big-copy.csv"
fi

# 4. The outputs of one merge are committed together: a TERM at any moment leaves the three
# results all old or all new, and no other file.
make_table 300000 "$work/m1.csv"
make_table 320000 "$work/m2.csv"
mkdir "$work/set"
for name in merged u1 u2; do printf '%s' "$old" >"$work/set/$name.csv"; done
"$cli" merge "$work/m1.csv" "$work/m2.csv" --key Nom=Nom --merged "$work/new-merged.csv" \
    --unmerged1 "$work/new-u1.csv" --unmerged2 "$work/new-u2.csv" 2>/dev/null ||
    fail "merge of the signal fixture failed"
for run in $(seq 12); do
    "$cli" merge "$work/m1.csv" "$work/m2.csv" --key Nom=Nom --merged "$work/set/merged.csv" \
        --unmerged1 "$work/set/u1.csv" --unmerged2 "$work/set/u2.csv" 2>/dev/null &
    pid=$!
    sleep "0.$((run * 7 % 10))$((run % 10))"
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    fresh=0
    for name in merged u1 u2; do
        cmp -s "$work/set/$name.csv" "$work/new-$name.csv" && fresh=$((fresh + 1))
        if ! cmp -s "$work/set/$name.csv" "$work/new-$name.csv" &&
            ! is_old "$work/set/$name.csv"; then
            fail "TERM during a merge, run $run: $name.csv is neither old nor new"
        fi
    done
    [ "$fresh" -eq 0 ] || [ "$fresh" -eq 3 ] || fail "TERM during a merge, run $run: $fresh of 3 new"
    [ "$(entries "$work/set")" = "merged.csv u1.csv u2.csv " ] ||
        fail "TERM during a merge, run $run: left $(entries "$work/set")"
    for name in merged u1 u2; do printf '%s' "$old" >"$work/set/$name.csv"; done
done

# 5. A disk that fills during a three-output merge changes no output, and the message names
# each output not written. A real small file system: this needs root, as CI has.
if [ "$(id -u)" -eq 0 ]; then
    disk="$work/disk"
    mkdir "$disk"
    if mount -t tmpfs -o size=8m tmpfs "$disk"; then
        mounted="$disk"
        for name in merged u1 u2; do printf '%s' "$old" >"$disk/$name.csv"; done
        "$cli" merge "$work/m1.csv" "$work/m2.csv" --key Nom=Nom --merged "$disk/merged.csv" \
            --unmerged1 "$disk/u1.csv" --unmerged2 "$disk/u2.csv" 2>"$work/err"
        status=$?
        [ "$status" -eq 1 ] || fail "full disk during a merge: status $status"
        for name in merged u1 u2; do
            is_old "$disk/$name.csv" || fail "full disk during a merge: $name.csv changed"
            grep -q "non écrites.*$disk/$name.csv" "$work/err" ||
                fail "full disk during a merge: $name.csv not named ($(cat "$work/err"))"
        done
        grep -q "Erreur E/S 28 : plus de place sur le disque" "$work/err" ||
            fail "full disk during a merge: $(cat "$work/err")"
        [ "$(entries "$disk")" = "merged.csv u1.csv u2.csv " ] ||
            fail "full disk during a merge: left $(entries "$disk")"
        umount "$disk" && mounted=""
    else
        fail "full disk during a merge: tmpfs could not be mounted"
    fi
else
    echo "full disk during a merge: not root, case not run" >&2
fi

finish "faults_cli_test: all cases passed"
