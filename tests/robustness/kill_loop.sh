#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Kills a save of a large table over an existing one at random moments, with KILL, INT and
# TERM in turn, and checks after each run that the target holds its old bytes or the complete
# new ones, and that an INT or TERM left no temporary file. Too slow for every test run:
#   tests/robustness/kill_loop.sh JUMELIX_CLI [RUNS] [ROWS]     (defaults 100 and 1000000)
set -u
source "$(dirname "$0")/../cli/lib.sh" "$1"
runs="${2:-100}"
rows="${3:-1000000}"

awk -v n="$rows" 'BEGIN { printf "Nom;Pr\351nom;Classe;Adresse\r\n";
    for (i = 1; i <= n; i++) printf "Nom%07d;Pr\351nom%d;6A;%d rue de la Gare 75000 Paris\r\n", i, i % 977, i }' >"$work/new.csv"
awk -v n="$rows" 'BEGIN { printf "Ancien;Contenu\r\n";
    for (i = 1; i <= n; i++) printf "ancien%d;%d\r\n", i, i * 7 }' >"$work/old.csv"
"$cli" show "$work/new.csv" >"$work/new.expected"
mkdir "$work/target"

# How long a whole run takes, to spread the kills over it.
start=$(date +%s%N)
"$cli" show "$work/new.csv" -o "$work/target/t.csv"
whole_ms=$((($(date +%s%N) - start) / 1000000))
echo "one save of $rows rows: ${whole_ms} ms"

signals=(KILL INT TERM)
old=0 new=0 bad=0 leftovers=0 killed_in_save=0
for ((run = 0; run < runs; run++)); do
    cp "$work/old.csv" "$work/target/t.csv"
    signal=${signals[$((run % 3))]}
    delay_ms=$((RANDOM % (whole_ms + whole_ms / 5 + 1)))
    "$cli" show "$work/new.csv" -o "$work/target/t.csv" >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
    kill -s "$signal" "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=$?
    if cmp -s "$work/target/t.csv" "$work/old.csv"; then
        old=$((old + 1))
    elif cmp -s "$work/target/t.csv" "$work/new.expected"; then
        new=$((new + 1))
    else
        bad=$((bad + 1))
        echo "run $run ($signal after ${delay_ms} ms): neither old nor new bytes" >&2
    fi
    extra=$(ls -A "$work/target" | grep -vx t.csv)
    if [ -n "$extra" ]; then
        if [ "$signal" != KILL ]; then
            leftovers=$((leftovers + 1))
            echo "run $run ($signal after ${delay_ms} ms, status $status): left $extra" >&2
        else
            killed_in_save=$((killed_in_save + 1))
        fi
        rm -f "$work/target"/.t.csv.*
    fi
done
echo "runs: $runs, old bytes: $old, new bytes: $new, neither: $bad," \
    "files left after INT/TERM: $leftovers, KILL runs that left a temporary file: $killed_in_save"
[ "$bad" -eq 0 ] && [ "$leftovers" -eq 0 ]
