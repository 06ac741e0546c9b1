#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end checks of `merge --dry-run`: the counts it prints are those of the same merge run
# for real, and it writes nothing at all, not even beside its outputs.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh" "$1"
examples="$2"

table1="$examples/eleves-vie-scolaire.csv"
table2="$examples/eleves-cantine.csv"

# Table 1 with doubled keys (Petit Camille twice, Dupont Jean three times: two keys), unsorted,
# against a table 2 that holds Dupont Jean twice (a question) and Petit Camille once.
printf 'Nom;Pr\xe9nom;Classe\r\nPetit;Camille;4C\r\nDupont;Jean;6A\r\nMartin;L\xe9a;5B\r\n' \
    >"$work/d1.csv"
printf 'Dupont;Jean;6B\r\nPetit;Camille;4D\r\nDupont;Jean;6C\r\nAbadie;Marc;3A\r\n' >>"$work/d1.csv"
printf 'NOM;PRENOM\r\nPETIT;CAMILLE\r\nDUPONT;JEAN\r\nDUPONT;JEAN\r\nROUX;EMMA\r\n' >"$work/d2.csv"

# The counts of a preview line and of a summary line, as "merged questions left1 left2".
preview_counts() {
    sed -nE 's/^Aperçu : ([0-9]+) fusions?, ([0-9]+) questions?, ([0-9]+) et ([0-9]+) restants( ;.*)?$/\1 \2 \3 \4/p' "$1"
}
summary_counts() {
    sed -nE 's/^fusionnées : ([0-9]+), non fusionnées table 1 : ([0-9]+), non fusionnées table 2 : ([0-9]+), ambiguës : ([0-9]+)$/\1 \4 \2 \3/p' "$1"
}

# name | tables | options | what the preview adds after its counts ("" for nothing)
cases="examples|$table1 $table2|--key Nom=NOM --key Prénom=PRENOM|
examples, first candidate|$table1 $table2|--key Nom=NOM --key Prénom=PRENOM --ambiguous first|
examples, name only|$table1 $table2|--key Nom=NOM|
examples, first word|$table1 $table2|--key Nom=NOM --key Prénom=PRENOM --first-word --keep-spaces|
doubled keys|$work/d1.csv $work/d2.csv|--key Nom=NOM --key Prénom=PRENOM| ; 2 clés en double dans la table 1
doubled keys, first candidate|$work/d1.csv $work/d2.csv|--key Nom=NOM --key Prénom=PRENOM --ambiguous first| ; 2 clés en double dans la table 1
doubled keys, one slot|$work/d1.csv $work/d2.csv|--key Nom=NOM| ; 2 clés en double dans la table 1"
while IFS='|' read -r name tables options tail; do
    # shellcheck disable=SC2086
    expect_status "$name: preview" 0 "$cli" merge $tables $options --dry-run
    [ -s "$work/err" ] && fail "$name: preview said on standard error: $(cat "$work/err")"
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$name: preview printed $(cat "$work/out")"
    preview="$(cat "$work/out")"
    previewed="$(preview_counts "$work/out")"
    grep -qxE "Aperçu : .* restants${tail}" "$work/out" || fail "$name: preview $preview"
    # shellcheck disable=SC2086
    expect_status "$name: merge" 0 "$cli" merge $tables $options --merged "$work/m.csv"
    merged="$(summary_counts "$work/err")"
    [ -n "$merged" ] || fail "$name: no summary in $(cat "$work/err")"
    [ "$previewed" = "$merged" ] ||
        fail "$name: preview [$preview] against merge [$(cat "$work/err")]"
done <<<"$cases"

# The questions are counted as the merge counts them: two rows of the examples are asked about,
# whatever the answer; in the doubled-key tables, each Dupont Jean of table 1 is a question.
expect_status "questions" 0 "$cli" merge "$table1" "$table2" --key Nom=NOM \
    --key "Prénom=PRENOM" --dry-run
grep -qx 'Aperçu : 9 fusions, 2 questions, 5 et 6 restants' "$work/out" ||
    fail "questions: $(cat "$work/out")"
expect_status "doubled keys" 0 "$cli" merge "$work/d1.csv" "$work/d2.csv" --key Nom=NOM \
    --key "Prénom=PRENOM" --dry-run
grep -qx 'Aperçu : 1 fusion, 3 questions, 6 et 3 restants ; 2 clés en double dans la table 1' \
    "$work/out" || fail "doubled keys: $(cat "$work/out")"

# Nothing written: existing outputs keep their bytes and their time, new ones are not made, and
# the folder gets no file even for a moment (its own time stays).
mkdir "$work/out-dir"
printf 'old\r\n' >"$work/out-dir/m.csv"
printf 'old\r\n' >"$work/out-dir/s.csv"
touch -d '2001-01-01 00:00:00' "$work/out-dir/m.csv" "$work/out-dir/s.csv" "$work/out-dir"
before="$(cd "$work/out-dir" && ls -A --full-time)"
expect_status "writes nothing" 0 "$cli" merge "$table1" "$table2" --key Nom=NOM \
    --key "Prénom=PRENOM" --dry-run --merged "$work/out-dir/m.csv" \
    --unmerged1 "$work/out-dir/u1.csv" --unmerged2 "$work/out-dir/u2.csv" \
    --suggestions "$work/out-dir/s.csv"
grep -qx 'Aperçu : 9 fusions, 2 questions, 5 et 6 restants' "$work/out" ||
    fail "writes nothing: $(cat "$work/out")"
[ "$(cd "$work/out-dir" && ls -A --full-time)" = "$before" ] ||
    fail "writes nothing: the outputs changed: $(ls -A --full-time "$work/out-dir")"
[ "$(stat -c %Y "$work/out-dir")" = "$(date -d '2001-01-01 00:00:00' +%s)" ] ||
    fail "writes nothing: a file was made in the outputs' folder"
expect_bytes "writes nothing" "$work/out-dir/m.csv" 'old\r\n'
# Standard output named as an output still carries the preview alone.
expect_status "standard output" 0 "$cli" merge "$table1" "$table2" --key Nom=NOM --dry-run \
    --merged -
[ "$(cat "$work/out")" = 'Aperçu : 10 fusions, 2 questions, 4 et 5 restants' ] ||
    fail "standard output: $(cat "$work/out")"

# Usage errors are those of a merge (status 2, nothing on standard output), and so are the
# failures of a table (status 1).
# name | status | message | arguments after "merge"
while IFS='|' read -r name status message args; do
    # shellcheck disable=SC2086
    expect_status "$name" "$status" "$cli" merge $args --dry-run
    grep -qxF "jumelix-cli: $message" "$work/err" || fail "$name: message $(head -1 "$work/err")"
    [ -s "$work/out" ] && fail "$name: printed $(cat "$work/out")"
done <<EOF
no key|2|merge attend au moins une option --key|$table1 $table2
one table|2|merge attend deux tables|$table1 --key Nom=NOM
suggestions accepted|2|options incompatibles : --dry-run et --accept-suggestions|$table1 $table2 --key Nom=NOM --accept-suggestions 90
an output onto table 1|2|la sortie $table1 désigne la table lue $table1|$table1 $table2 --key Nom=NOM --unmerged2 $table1
two outputs alike|2|deux sorties désignent le même fichier : $work/a.csv et $work/a.csv|$table1 $table2 --key Nom=NOM --merged $work/a.csv --unmerged1 $work/a.csv
unknown field|2|champ inconnu dans la table 1 : Absent|$table1 $table2 --key Absent=NOM
missing table|1|$work/missing.csv : Fichier introuvable.|$work/missing.csv $table2 --key Nom=NOM
EOF
[ -e "$work/a.csv" ] && fail "two outputs alike: an output was made"

"$cli" --help >"$work/help"
grep -q -- '--dry-run' "$work/help" || fail "help lacks --dry-run"

finish "all dry-run checks passed"
