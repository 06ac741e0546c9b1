#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line's outputs under the faults a user or another user can bring: size limits,
# full disks, kills and signals, standard output redirected or piped, pipes without a reader,
# shared sticky folders, outputs naming one file, unusable folders, process and memory limits.
# Each case checks the exit status, the message and that the old file is whole and alone.
# Cases that need root (mounts, other users) are skipped without it.
set -u
source "$(dirname "$0")/../cli/lib.sh" "$1"
gen="${2-}" # jumelix-bench-gen, for the crafted keys of case 5; that case is skipped without it
mounts=()
before_cleanup() {
    for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null; done
}
is_root() { [ "$(id -u)" -eq 0 ]; }
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

# A table of N rows (Windows-1252 bytes, ";" and CR LF), about 60 bytes a row.
make_table() { # rows file
    awk -v n="$1" 'BEGIN { printf "Nom;Pr\351nom;Classe;Adresse\r\n";
        for (i = 1; i <= n; i++) printf "Nom%07d;Pr\351nom%d;6A;%d rue de la Gare 75000 Paris\r\n", i, i % 977, i }' >"$2"
}
expect_alone() { # name, folder, names...
    local name="$1" folder="$2"
    shift 2
    local got want
    got="$(ls -A "$folder" | sort | tr '\n' ' ')"
    want=""
    [ $# -eq 0 ] || want="$(printf '%s\n' "$@" | sort | tr '\n' ' ')"
    [ "$got" = "$want" ] || fail "$name: folder holds [$got], wanted [$want]"
}

make_table 200000 "$work/big.csv"
make_table 3 "$work/small.csv"
"$cli" show "$work/big.csv" >"$work/big.expected"
"$cli" show "$work/big.csv" --tsv >"$work/big.tsv.expected"
"$cli" show "$work/small.csv" >"$work/small.expected"

# 1 and 6. A size limit under the clipboard form and the CSV form: the old table stays whole,
# the message names the output, nothing is left beside it.
# The input is the output itself (read whole first), then another file (copied straight).
for form in "" "--tsv"; do
    mkdir -p "$work/c1"
    cp "$work/big.csv" "$work/c1/t.csv"
    run bash -c "ulimit -f 1000; exec \"\$0\" show \"\$1\" -o \"\$1\" $form" "$cli" "$work/c1/t.csv"
    expect "size limit $form" 1 "jumelix-cli: $work/c1/t.csv : Erreur E/S 27 : fichier trop grand pour la limite du système ou de la session."
    expect_same "size limit $form" "$work/c1/t.csv" "$work/big.csv"
    expect_alone "size limit $form" "$work/c1" t.csv
    cp "$work/small.csv" "$work/c1/t.csv"
    run bash -c "ulimit -f 1000; exec \"\$0\" show \"\$1\" -o \"\$2\" $form" "$cli" "$work/big.csv" \
        "$work/c1/t.csv"
    expect "size limit, straight copy $form" 1 "jumelix-cli: $work/c1/t.csv : Erreur E/S 27 : fichier trop grand pour la limite du système ou de la session."
    expect_same "size limit, straight copy $form" "$work/c1/t.csv" "$work/small.csv"
    expect_alone "size limit, straight copy $form" "$work/c1" t.csv
done

# 1. A nearly full disk, under both forms.
if is_root && mkdir -p "$work/disk" && mount -t tmpfs -o size=16m tmpfs "$work/disk"; then
    mounts+=("$work/disk")
    cp "$work/big.csv" "$work/disk/t.csv"
    size=$(stat -c %s "$work/disk/t.csv")
    free=$(($(stat -f -c %a "$work/disk") * $(stat -f -c %S "$work/disk")))
    head -c $((free - size / 2)) /dev/zero >"$work/disk/filler" 2>/dev/null
    # The input itself (read whole first), then another file (copied straight, line by line).
    for input in "$work/disk/t.csv" "$work/big.csv"; do
        for form in "" "--tsv"; do
            run "$cli" show "$input" -o "$work/disk/t.csv" $form
            expect "full disk $form" 1 "jumelix-cli: $work/disk/t.csv : Erreur E/S 28 : plus de place sur le disque."
            expect_same "full disk $form" "$work/disk/t.csv" "$work/big.csv"
            expect_alone "full disk $form" "$work/disk" t.csv filler
        done
    done
    # A read-only mount refuses the save before the table is read.
    mkdir -p "$work/ro"
    if mount --bind -o ro "$work/disk" "$work/ro" 2>/dev/null ||
        { mount --bind "$work/disk" "$work/ro" && mount -o remount,bind,ro "$work/ro"; }; then
        mounts=("$work/ro" "${mounts[@]}")
        run "$cli" show "$work/missing.csv" -o "$work/ro/t.csv"
        expect "read-only mount" 1 "jumelix-cli: $work/ro/t.csv : Acc$(printf '\xc3\xa8')s au fichier refus$(printf '\xc3\xa9')."
        expect_same "read-only mount" "$work/disk/t.csv" "$work/big.csv"
    fi
fi

# 1. Killed in the middle of the save: old bytes or new ones, every time.
mkdir -p "$work/k"
make_table 150000 "$work/k.new.csv"
"$cli" show "$work/k.new.csv" >"$work/k.expected"
cp "$work/big.csv" "$work/k/t.csv"
for delay in 0.05 0.15 0.25 0.35; do
    for signal in KILL INT TERM; do
        "$cli" show "$work/k.new.csv" -o "$work/k/t.csv" --tsv >/dev/null 2>&1 &
        pid=$!
        sleep "$delay"
        kill -s "$signal" "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        status=$?
        if ! cmp -s "$work/k/t.csv" "$work/big.csv" && ! cmp -s "$work/k/t.csv" "$work/k.expected"; then
            # The clipboard form of the new table is the only other acceptable content.
            "$cli" show "$work/k.new.csv" --tsv >"$work/k.tsv.expected"
            cmp -s "$work/k/t.csv" "$work/k.tsv.expected" || fail "kill $signal after ${delay}s: neither old nor new bytes"
        fi
        if [ "$signal" != KILL ]; then
            expect_alone "kill $signal after ${delay}s" "$work/k" t.csv
            case "$signal:$status" in
            INT:130 | TERM:143 | *:0) ;;
            *) fail "kill $signal after ${delay}s: status $status" ;;
            esac
        fi
        rm -f "$work/k"/.t.csv.* # what a KILL may leave; INT and TERM must leave nothing
        cp "$work/big.csv" "$work/k/t.csv"
    done
done

# 2. Standard output: "-", /dev/stdout appended to, /dev/stdout into a pipe.
mkdir -p "$work/c2"
(cd "$work/c2" && "$cli" show "$work/small.csv" -o - >"$work/c2.out")
expect_same "-o -" "$work/c2.out" "$work/small.expected"
expect_alone "-o - makes no file" "$work/c2"
printf 'ligne 1\n' >"$work/c2/log"
"$cli" show "$work/small.csv" -o /dev/stdout >>"$work/c2/log"
{ printf 'ligne 1\n'; cat "$work/small.expected"; } >"$work/c2.want"
expect_same "/dev/stdout appended" "$work/c2/log" "$work/c2.want"
# Standard output redirected to a file in a folder the user may not write: still written.
if is_root; then
    mkdir -p "$work/c2/closed"
    : >"$work/c2/closed/log"
    chmod 666 "$work/c2/closed/log"
    run as_nobody bash -c 'exec "$0" show "$1" -o /dev/stdout >"$2"' "$cli" "$work/small.csv" \
        "$work/c2/closed/log"
    expect "/dev/stdout into a closed folder" 0
    expect_same "/dev/stdout into a closed folder" "$work/c2/closed/log" "$work/small.expected"
fi
"$cli" show "$work/small.csv" -o /dev/stdout --tsv | cat >"$work/c2.piped"
"$cli" show "$work/small.csv" --tsv >"$work/c2.tsv"
expect_same "/dev/stdout into a pipe" "$work/c2.piped" "$work/c2.tsv"
"$cli" merge "$work/small.csv" "$work/small.csv" --key '#1=#1' --merged - >"$work/c2.merged" 2>/dev/null
[ -s "$work/c2.merged" ] || fail "--merged - wrote nothing on standard output"

# 3. A shared sticky folder: another user's planted link or file is refused, as root and as an
# ordinary user; 11: the folder owner's world-writable file is written in place by anyone.
if is_root; then
    mkdir -p "$work/shared" "$work/home"
    chown 12345:12345 "$work/shared"
    chmod 1777 "$work/shared"
    cp "$work/small.csv" "$work/victim.csv"
    ln -s "$work/victim.csv" "$work/shared/link.csv"
    chown -h 65534:65534 "$work/shared/link.csv"
    run "$cli" show "$work/big.csv" -o "$work/shared/link.csv"
    expect "planted link, root" 1 "jumelix-cli: $work/shared/link.csv : Acc$(printf '\xc3\xa8')s au fichier refus$(printf '\xc3\xa9')."
    expect_same "planted link, root" "$work/victim.csv" "$work/small.csv"
    cp "$work/small.csv" "$work/shared/planted.csv"
    chown 65534:65534 "$work/shared/planted.csv"
    chmod 666 "$work/shared/planted.csv"
    run "$cli" show "$work/big.csv" -o "$work/shared/planted.csv"
    expect "planted file, root" 1
    expect_same "planted file, root" "$work/shared/planted.csv" "$work/small.csv"
    [ "$(stat -c %u "$work/shared/planted.csv")" = 65534 ] || fail "planted file changed owner"

    chown 65534:65534 "$work/home"
    cp "$work/small.csv" "$work/home/own.csv"
    chown 65534:65534 "$work/home/own.csv"
    ln -s "$work/home/own.csv" "$work/shared/root-link.csv"
    run as_nobody "$cli" show "$work/big.csv" -o "$work/shared/root-link.csv"
    expect "planted link, ordinary user" 1
    expect_same "planted link, ordinary user" "$work/home/own.csv" "$work/small.csv"

    cp "$work/small.csv" "$work/shared/common.csv"
    chown 12345:12345 "$work/shared/common.csv"
    chmod 666 "$work/shared/common.csv"
    run as_nobody "$cli" show "$work/big.csv" -o "$work/shared/common.csv"
    expect "folder owner's writable file, ordinary user" 0
    expect_same "folder owner's writable file" "$work/shared/common.csv" "$work/big.expected"
    [ "$(stat -c %u "$work/shared/common.csv")" = 12345 ] || fail "common file changed owner"
    expect_alone "sticky folder" "$work/shared" link.csv planted.csv root-link.csv common.csv
fi

# 4. Two outputs naming one file: a usage error before anything is read or written.
mkdir -p "$work/c4"
run "$cli" merge "$work/small.csv" "$work/small.csv" --key '#1=#1' --merged "$work/c4/out.csv" \
    --unmerged1 "$work/c4/../c4/out.csv"
expect "one file for two outputs" 2
expect_alone "one file for two outputs" "$work/c4"
ln -s out.csv "$work/c4/alias.csv"
cp "$work/small.csv" "$work/c4/out.csv"
run "$cli" merge "$work/small.csv" "$work/small.csv" --key '#1=#1' --merged "$work/c4/out.csv" \
    --unmerged2 "$work/c4/alias.csv"
expect "one file through a link" 2
expect_same "one file through a link" "$work/c4/out.csv" "$work/small.csv"
# An output equal to an input stays allowed.
cp "$work/small.csv" "$work/c4/in.csv"
run "$cli" show "$work/c4/in.csv" -o "$work/c4/in.csv" --sort '#1'
expect "output equal to input" 0

# 7. A hard link stays one file; an extended attribute stays.
mkdir -p "$work/c7"
cp "$work/small.csv" "$work/c7/t.csv"
ln "$work/c7/t.csv" "$work/c7/twin.csv"
python3 -c 'import os,sys; os.setxattr(sys.argv[1], "user.origine", b"ENT")' "$work/c7/t.csv" 2>/dev/null
run "$cli" show "$work/big.csv" -o "$work/c7/t.csv"
expect "hard link" 0
expect_same "hard link" "$work/c7/twin.csv" "$work/big.expected"
expect_alone "hard link" "$work/c7" t.csv twin.csv
python3 -c 'import os,sys; assert os.getxattr(sys.argv[1], "user.origine") == b"ENT"' \
    "$work/c7/t.csv" 2>/dev/null || fail "extended attribute lost"

# 8. Limits: no English text, whatever gives out first. No thread for the second load: the two
# loads run one after the other with the same result.
# The limits sweep from the read (refused by its estimate) through the merge (out of memory).
# A sanitized build reserves terabytes of address space at start: an address-space limit says
# nothing about it, so the sweep runs on ordinary builds only.
limits=$(seq 60000 20000 320000)
if grep -qa __asan_init "$cli"; then limits=""; fi
for limit in $limits; do
    run bash -c 'ulimit -v "$2"; exec "$0" merge "$1" "$1" --key "#1=#1" --merged /dev/null' \
        "$cli" "$work/big.csv" "$limit"
    grep -q 'std::\|bad_alloc\|Resource\|what()' "$work/err" &&
        fail "memory limit of $limit kB: $(cat "$work/err")"
    case "$(cat "$work/status")" in
    0 | 1) ;;
    *) fail "memory limit of $limit kB: status $(cat "$work/status")" ;;
    esac
done
"$cli" merge "$work/big.csv" "$work/small.csv" --key '#1=#1' --merged - >"$work/c8.want" 2>/dev/null
if is_root; then
    run as_nobody bash -c 'ulimit -u 1; exec "$0" merge "$1" "$2" --key "#1=#1" --merged -' \
        "$cli" "$work/big.csv" "$work/small.csv"
    expect "one process only" 0
    expect_same "one process only" "$work/out" "$work/c8.want"
fi

# 9. A pipe without a reader fails at once in both forms.
mkfifo "$work/fifo"
for form in "" "--tsv"; do
    run timeout 20 "$cli" show "$work/small.csv" -o "$work/fifo" $form
    expect "pipe without reader $form" 1 "jumelix-cli: $work/fifo : Erreur E/S 6 : périphérique absent ou tube sans lecteur."
done

# 12. A target path just under the system's limit.
deep="$work"
while [ ${#deep} -lt 3700 ]; do
    deep="$deep/$(printf 'd%.0s' $(seq 1 200))"
    mkdir "$deep" || break
done
deep="$deep/$(printf 'd%.0s' $(seq 1 $((3900 - ${#deep} - 1))))"
mkdir "$deep" || fail "cannot make the deep folder"
for length in 4088 4095; do
    target="$deep/$(printf 'n%.0s' $(seq 1 $((length - ${#deep} - 1))))"
    run "$cli" show "$work/small.csv" -o "$target"
    expect "path of $length bytes" 0
    run "$cli" show "$work/small.csv" -o "$target"
    expect "path of $length bytes, replaced" 0
    expect_same "path of $length bytes" "$target" "$work/small.expected"
done

# 14 and the other bad outputs: named, found before any table is read, nothing written.
mkdir -p "$work/c14" "$work/c14/folder"
run "$cli" merge "$work/small.csv" "$work/small.csv" --key '#1=#1' --merged "$work/c14/m.csv" \
    --unmerged1 "$work/c14/nodir/u1.csv"
expect "missing output folder" 1 "jumelix-cli: $work/c14/nodir/u1.csv : Nom de fichier incorrect."
expect_alone "missing output folder" "$work/c14" folder
run "$cli" show "$work/small.csv" -o "$work/c14/folder"
expect "output is a folder" 1 "jumelix-cli: $work/c14/folder : Erreur E/S 21 : c'est un dossier."

# 5. Keys chosen so their hashes would pile up under an unseeded hash: the merge ends (it took
# minutes once; ordinary keys take about a second) and merges every row. The time limit only
# stops a hang.
if [ -n "$gen" ]; then
    "$gen" crafted 200000 "$work/c5-1.csv" "$work/c5-2.csv" || fail "crafted keys: generator"
    run timeout 300 "$cli" merge "$work/c5-1.csv" "$work/c5-2.csv" --key '#1=#1' \
        --merged "$work/c5-m.csv" --unmerged1 "$work/c5-u1.csv"
    expect "crafted keys" 0
    [ "$(wc -l <"$work/c5-m.csv")" = 200001 ] || fail "crafted keys: $(wc -l <"$work/c5-m.csv") merged lines"
    [ ! -s "$work/c5-u1.csv" ] || fail "crafted keys: rows left unmerged"
    rm -f "$work"/c5-*
fi

# 10. Input far larger than memory but light once its lines are cut at 4,096 bytes: one line
# of 300 MB under a 200 MB address-space limit loads, with the cut told. Piped input has no
# fixed cap: 300 MB through a pipe goes through whole.
{ printf 'Nom;'; head -c $((300 << 20)) /dev/zero | tr '\0' x; } >"$work/c10-line.csv"
if [ -n "$limits" ]; then
    run bash -c 'ulimit -v 200000; exec "$0" show "$1" -o "$2"' "$cli" "$work/c10-line.csv" \
        "$work/c10-line.out"
    expect "one line of 300 MB under 200 MB" 0
    grep -qF "1 ligne coup" "$work/err" || fail "one line of 300 MB: cut not told ($(cat "$work/err"))"
fi
rm -f "$work"/c10-*
while [ "$(stat -c %s "$work/c10-piped.csv" 2>/dev/null || echo 0)" -lt $((300 << 20)) ]; do
    cat "$work/big.csv" >>"$work/c10-piped.csv"
done
run bash -c 'cat "$1" | exec "$0" show /dev/stdin -o "$2"' "$cli" "$work/c10-piped.csv" \
    "$work/c10-piped.out"
expect "300 MB piped" 0
cmp -s "$work/c10-piped.csv" "$work/c10-piped.out" || fail "300 MB piped: not read whole"
rm -f "$work"/c10-*

finish "all save cases passed"
