# SPDX-License-Identifier: GPL-3.0-or-later
# Remembered decisions on the command line: recorded from accepted suggestions, replayed to the
# same bytes, carried over a corrected spelling by identifiers, and bad decision files told in
# French while the merge still runs and nothing is lost; the report's counts against the results.
source "$(dirname "$0")/lib.sh" "$1"

printf 'Nom;Prenom;INE\r\nDupont;Jean;i1\r\nMartin;Lea;i2\r\nDurand;Paul;i3\r\nRoux;Anne;i4\r\n' >"$work/t1.csv"
printf 'NOM;PRENOM;UID\r\nDUPONT;JEAN;u1\r\nMARTINN;LEA;u2\r\nDURAN;PAUL;u3\r\nGirard;Luc;u6\r\n' >"$work/t2.csv"

merge() { # decisions file, output prefix, more options...
    local file="$1" out="$2"
    shift 2
    run "$cli" merge "$work/t1.csv" "$work/t2.csv" --key Nom=NOM --key Prenom=PRENOM \
        --merged "$work/$out-m.csv" --unmerged1 "$work/$out-u1.csv" --unmerged2 "$work/$out-u2.csv" \
        --decisions "$file" "$@"
}

# First run: the suggestions accepted are recorded.
merge "$work/d.csv" first --accept-suggestions 80
expect "first run" 0
head -c 3 "$work/d.csv" | od -An -tx1 | grep -q 'ef bb bf' || fail "no signature"
head -1 "$work/d.csv" | grep -q $'^\xef\xbb\xbfD\xc3\xa9cisions de Jumelix;version;1\r$' || fail "first line [$(head -1 "$work/d.csv")]"
recorded=$(grep -c 'proposition accept' "$work/d.csv")
[ "$recorded" -ge 1 ] || fail "no accepted suggestion recorded"

# Replayed without accepting anything: the same three tables, byte for byte.
cp "$work/d.csv" "$work/d-before.csv"
merge "$work/d.csv" again
expect "replay" 0
for t in m u1 u2; do
    cmp -s "$work/first-$t.csv" "$work/again-$t.csv" || fail "replay: $t differs"
done
grep -q "^décisions reprises : $recorded, qui ne s'appliquent plus : 0$" "$work/err" ||
    fail "replay counts [$(cat "$work/err")]"
# Replayed decisions are not recorded again: the file does not grow.
cmp -s "$work/d.csv" "$work/d-before.csv" || fail "the file changed on a replay"

# --no-replay: only record.
merge "$work/d.csv" norep --no-replay
expect "no replay" 0
cmp -s "$work/norep-m.csv" "$work/first-m.csv" && fail "--no-replay replayed"

# Identifiers: with a corrected spelling in table 2 the decision still applies; with another
# name the warning lists it and nothing is applied for it.
merge "$work/id.csv" idfirst --accept-suggestions 80 --id1 INE --id2 UID
expect "identifiers recorded" 0
sed -i 's/^DURAN;/DURRAN;/' "$work/t2.csv"
merge "$work/id.csv" idspelled --id1 INE --id2 UID
expect "corrected spelling" 0
grep -q 'DURRAN' "$work/idspelled-m.csv" || fail "corrected spelling: the pair is not merged"
sed -i 's/^DURRAN;PAUL/LEFEBVRE;MARC/' "$work/t2.csv"
merge "$work/id.csv" idrenamed --id1 INE --id2 UID
expect "another name" 0
grep -q 'identifiant revient sous un autre nom' "$work/err" || fail "renamed: [$(cat "$work/err")]"
grep -q 'LEFEBVRE' "$work/idrenamed-m.csv" && fail "renamed: applied anyway"
printf 'NOM;PRENOM;UID\r\nDUPONT;JEAN;u1\r\nMARTINN;LEA;u2\r\nDURAN;PAUL;u3\r\nGirard;Luc;u6\r\n' >"$work/t2.csv"

# A hand-written file: a damaged line, a line for other fields; then a newer version.
printf '\xef\xbb\xbfD\xc3\xa9cisions de Jumelix;version;1\r\nen-t\xc3\xaates\r\n' >"$work/hand.csv"
printf 'm\xc3\xaame personne;\xc3\xa0 la main;2025-09-01T09:00:00;Nom;Martin;NOM;MARTINN;Prenom;Lea;PRENOM;LEA\r\n' >>"$work/hand.csv"
printf 'n importe quoi\r\n' >>"$work/hand.csv"
printf 'm\xc3\xaame personne;\xc3\xa0 la main;2025-09-01T09:00:00;Ville;Lyon;VILLE;LYON\r\n' >>"$work/hand.csv"
merge "$work/hand.csv" hand
expect "hand-written file" 0
grep -q '1 ligne abîmée, 1 décision pour d.autres champs' "$work/err" || fail "hand: [$(cat "$work/err")]"
grep -q '^Martin;Lea;i2;MARTINN;LEA;u2' "$work/hand-m.csv" || fail "hand: pair not merged [$(cat "$work/hand-m.csv")]"
grep -q '^n importe quoi' "$work/hand.csv" || fail "hand: the damaged line was lost"
printf '\xef\xbb\xbfD\xc3\xa9cisions de Jumelix;version;7\r\nx\r\ny\r\n' >"$work/newer.csv"
cp "$work/newer.csv" "$work/newer-before.csv"
merge "$work/newer.csv" newer --accept-suggestions 80
expect "newer version" 0
grep -q 'version plus récente (7)' "$work/err" || fail "newer: [$(cat "$work/err")]"
cmp -s "$work/newer.csv" "$work/newer-before.csv" || fail "newer: the file was rewritten"

# Bad input: a folder, an unreadable file, 100 MB of garbage. Each: a French message, the merge
# runs, the file is left as it was.
mkdir "$work/folder"
merge "$work/folder" folder
expect "folder" 0
grep -q 'dossier' "$work/err" || fail "folder: [$(cat "$work/err")]"
[ -s "$work/folder-m.csv" ] || fail "folder: no merge"
if [ "$(id -u)" != 0 ]; then
    cp "$work/d.csv" "$work/locked.csv"
    chmod 000 "$work/locked.csv"
    merge "$work/locked.csv" locked --accept-suggestions 80
    expect "unreadable" 0
    grep -q 'sans ces décisions' "$work/err" || fail "unreadable: [$(cat "$work/err")]"
    chmod 600 "$work/locked.csv"
    cmp -s "$work/locked.csv" "$work/d.csv" || fail "unreadable: the file changed"
fi
head -c 100000000 /dev/urandom >"$work/garbage.csv"
cp "$work/garbage.csv" "$work/garbage-before.csv"
merge "$work/garbage.csv" garbage --accept-suggestions 80
expect "garbage" 0
grep -q "pas un fichier de décisions" "$work/err" || fail "garbage: [$(cat "$work/err")]"
cmp -s "$work/garbage.csv" "$work/garbage-before.csv" || fail "garbage: the file changed"
rm -f "$work/garbage.csv" "$work/garbage-before.csv"

# Written by another program while the merge runs: its decisions are kept beside ours.
cp "$work/hand.csv" "$work/shared.csv"
( for i in $(seq 1 40); do
      printf 'personnes diff\xc3\xa9rentes;question;2025-09-02T10:00:%02d;Nom;X%d;NOM;Y;Prenom;a;PRENOM;b\r\n' $((i % 60)) "$i" >>"$work/shared.csv"
  done ) &
writer=$!
merge "$work/shared.csv" shared --accept-suggestions 80
wait "$writer"
expect "concurrent writer" 0
# The last line a writer appended after our save may be lost to the save, never a whole file.
head -1 "$work/shared.csv" | grep -q 'version;1' || fail "concurrent: not a decisions file"
grep -q 'MARTINN' "$work/shared.csv" || fail "concurrent: the earlier decision was lost"

# The report names the encoding each input was read in, the fields by name and every question
# with its answer and who gave it.
printf 'Nom;Prenom;INE\r\nDupont;Jean;i1\r\nMartin;L\xc3\xa9a;i2\r\n' >"$work/q1.csv"
printf 'NOM;PRENOM;UID\r\nDUPONT;JEAN;u1\r\nDUPONT;JEAN;u9\r\nMARTIN;L\xe9A;u2\r\n' >"$work/q2.csv"
for policy in skip first; do
    run "$cli" merge "$work/q1.csv" "$work/q2.csv" --key Nom=NOM --key Prenom=PRENOM --add2 UID \
        --ambiguous "$policy" --report "$work/q.txt" --merged "$work/qm.csv"
    expect "report questions $policy" 0
    grep -q "^Table 1 : .*q1.csv (codage UTF-8, déduit)$" "$work/q.txt" || fail "$policy: encoding 1 [$(cat "$work/q.txt")]"
    grep -q "^Table 2 : .*q2.csv (codage Windows-1252, déduit)$" "$work/q.txt" || fail "$policy: encoding 2"
    grep -q "^Champs repris de la table 2 : UID$" "$work/q.txt" || fail "$policy: fields taken"
    grep -q "^  lignes de la table 2 : 3$" "$work/q.txt" || fail "$policy: rows of table 2"
done
grep -q "^  1 Dupont Jean ? 1) 1 DUPONT JEAN | 2) 2 DUPONT JEAN : candidat 1 (premier candidat)$" "$work/q.txt" ||
    fail "question answered by the policy [$(cat "$work/q.txt")]"
# The policy's answer is not the user's: not recorded.
rm -f "$work/qf.csv"
run "$cli" merge "$work/q1.csv" "$work/q2.csv" --key Nom=NOM --key Prenom=PRENOM \
    --ambiguous first --merged "$work/qm.csv" --decisions "$work/qf.csv"
expect "policy not recorded" 0
[ "$(grep -c '' "$work/qf.csv")" = 2 ] || fail "policy answer recorded [$(cat "$work/qf.csv")]"
# Remembered by its identifier: the second candidate is the same person; the policy is not asked.
printf '\xef\xbb\xbfD\xc3\xa9cisions de Jumelix;version;1\r\nh\r\nm\xc3\xaame personne;question;2025-09-03T10:15:00;Nom;Dupont;NOM;DUPONT;Prenom;Jean;PRENOM;JEAN;;;;;;;;;;;UID;u9\r\n' >"$work/qd.csv"
run "$cli" merge "$work/q1.csv" "$work/q2.csv" --key Nom=NOM --key Prenom=PRENOM --id2 UID \
    --ambiguous first --report "$work/q.txt" --merged "$work/qm.csv" --decisions "$work/qd.csv"
expect "report remembered answer" 0
grep -q ": candidat 2 (décision mémorisée)$" "$work/q.txt" || fail "remembered answer [$(cat "$work/q.txt")]"

# The report: plain French text whose counts are the result files' rows, on random runs.
for seed in 1 2 3 4 5 6; do
    RANDOM=$seed
    : >"$work/r1.csv"; : >"$work/r2.csv"
    printf 'Nom;Prenom\r\n' >"$work/r1.csv"; printf 'NOM;PRENOM\r\n' >"$work/r2.csv"
    names=(Dupont Durand Martin Marten Roux Rous Petit Petti)
    for i in $(seq 1 $((5 + RANDOM % 20))); do
        printf '%s;%s\r\n' "${names[RANDOM % 8]}" "P$((RANDOM % 4))" >>"$work/r1.csv"
    done
    for i in $(seq 1 $((5 + RANDOM % 20))); do
        printf '%s;%s\r\n' "${names[RANDOM % 8]}" "P$((RANDOM % 4))" >>"$work/r2.csv"
    done
    run "$cli" merge "$work/r1.csv" "$work/r2.csv" --key Nom=NOM --key Prenom=PRENOM \
        --ambiguous first --accept-suggestions 60 --report "$work/report.txt" \
        --merged "$work/rm.csv" --unmerged1 "$work/ru1.csv" --unmerged2 "$work/ru2.csv"
    expect "report $seed" 0
    count() { grep -c '' "$1"; }
    got() { sed -n "s/^  $1 : //p" "$work/report.txt"; }
    [ "$(got 'lignes fusionnées')" = "$(($(count "$work/rm.csv") - 1))" ] || fail "report $seed: merged"
    [ "$(got 'lignes restantes de la table 1')" = "$(($(count "$work/ru1.csv") - 1))" ] || fail "report $seed: left 1"
    [ "$(got 'lignes restantes de la table 2')" = "$(($(count "$work/ru2.csv") - 1))" ] || fail "report $seed: left 2"
    [ "$(got 'lignes de la table 1')" = "$(($(count "$work/r1.csv") - 1))" ] || fail "report $seed: rows 1"
done

finish
