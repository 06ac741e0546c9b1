#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end checks of the suggestions for the rows the exact merge leaves over: the listed
# pairs, the pairs accepted as merges by hand, and the exact merge's own results left as they
# were.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh" "$1"
examples="$2"

table1="$examples/eleves-vie-scolaire.csv"
table2="$examples/eleves-cantine.csv"
keys=(--key Nom=NOM --key "Prénom=PRENOM")

# The listed suggestions end with a column Acceptée: "non" on every row when none is accepted.
# (The reference file holds the columns before it.)
acceptance_column() { # file of suggestions, then "oui" or "non" for each row in turn
    local file="$1"
    shift
    LC_ALL=C awk -v marks="$*" 'BEGIN { split(marks, mark, " ") }
        { sub(/\r$/, ""); print $0 ";" (NR == 1 ? "Accept\xe9e" : mark[NR - 1]) "\r" }' "$file"
}
acceptance_column "$here/expected/suggestions.csv" non non non non non >"$work/want-s.csv"

# Listing the suggestions changes none of the exact merge's results.
expect_status "suggestions listed" 0 "$cli" merge "$table1" "$table2" "${keys[@]}" \
    --suggestions "$work/s.csv" --merged "$work/m.csv" --unmerged1 "$work/u1.csv" \
    --unmerged2 "$work/u2.csv"
cmp -s "$work/s.csv" "$work/want-s.csv" || fail "suggestions differ: $(cat "$work/s.csv")"
cmp -s "$work/m.csv" "$here/expected/merged.csv" || fail "merged table changed by listing"
cmp -s "$work/u1.csv" "$here/expected/unmerged1.csv" || fail "unmerged 1 changed by listing"
cmp -s "$work/u2.csv" "$here/expected/unmerged2.csv" || fail "unmerged 2 changed by listing"
grep -q 'accept' "$work/err" && fail "nothing accepted without --accept-suggestions"

# Suggestions only listed are worked out from the unmerged tables laid out on their own; accepted
# ones go through the whole results. Both ways must give the same four files, here on rows short
# of the header and past it, empty cells, equal sort keys and a pair left for each kind of slip.
# No pair scores 100, so accepting from 100 takes nothing and only changes the way.
printf 'Nom;Pr\xe9nom;Classe;Ville\r\nDupont;Jean;6A;Lyon\r\nMartin;L\xe9a;;Paris\r\n' >"$work/r1.csv"
printf 'Bernard;Mathieu\r\nDurand;Sophie;5B;Nice;en trop\r\nPetit;Camille;4C;Brest\r\n' >>"$work/r1.csv"
printf 'Petit;Camille;4D;\r\nMoreau;Lucas;3A;Metz\r\nLef\xe8vre;H\xe9l\xe8ne;;\r\n' >>"$work/r1.csv"
printf 'Garcia;Marie-Claire;6B;Tours\r\nRoux;Emma;;;\r\n' >>"$work/r1.csv"
printf 'NOM;PRENOM;DIV\r\nDupont;Jean;6A\r\nBERNARD;MATHEIU\r\nDURAND;SOFIE;5B;x;y\r\n' >"$work/r2.csv"
printf 'PETIT;CAMILE;\r\nPETIT;CAMILE;4D\r\nLUCAS;MOREAU;3A\r\nLEFEVRE;HELENE MARIE;\r\n' >>"$work/r2.csv"
printf 'GARCIA;MARIE CLAIRE;6B\r\n;;\r\nROBERT;;X\r\nROUX;EMA\r\n' >>"$work/r2.csv"
for way in listed accepted; do
    more=()
    [ "$way" = accepted ] && more=(--accept-suggestions 100)
    expect_status "ragged $way" 0 "$cli" merge "$work/r1.csv" "$work/r2.csv" "${keys[@]}" \
        "${more[@]}" --suggestions "$work/$way-s.csv" --merged "$work/$way-m.csv" \
        --unmerged1 "$work/$way-u1.csv" --unmerged2 "$work/$way-u2.csv"
done
grep -qx 'suggestions accept.*es : 0' "$work/err" || fail "ragged: accepted $(cat "$work/err")"
# None accepted: the final counts are the exact merge's.
[ "$(tail -n 1 "$work/err")" = "après les suggestions acceptées, $(grep '^fusionnées : ' "$work/err")" ] ||
    fail "ragged: final counts $(cat "$work/err")"
for file in s m u1 u2; do
    cmp -s "$work/listed-$file.csv" "$work/accepted-$file.csv" ||
        fail "ragged: $file differs: $(cat "$work/listed-$file.csv")"
done
[ "$(grep -ac 'plusieurs candidats' "$work/listed-s.csv")" -eq 4 ] ||
    fail "ragged: suggestions $(cat "$work/listed-s.csv")"
LC_ALL=C grep -aq $'^98;lettre doubl\xe9e;[^;]*;8;9;Roux;Emma;ROUX;EMA;non\r$' "$work/listed-s.csv" ||
    fail "ragged: row numbers $(cat "$work/listed-s.csv")"

# The last line of the summary counts the rows of the results as written, after the accepted
# pairs; the line before it is the exact merge's, whose questions stay.
final_counts_true() { # name: the run that wrote m.csv, u1.csv and u2.csv in $work
    local rows ambiguous
    rows=$(($(wc -l <"$work/m.csv") - 1))
    ambiguous="$(sed -n 's/^fusionnées : .*, ambiguës : \([0-9]*\)$/\1/p' "$work/err")"
    [ "$(tail -n 1 "$work/err")" = "après les suggestions acceptées, fusionnées : $rows, \
non fusionnées table 1 : $(($(wc -l <"$work/u1.csv") - 1)), \
non fusionnées table 2 : $(($(wc -l <"$work/u2.csv") - 1)), ambiguës : $ambiguous" ] ||
        fail "$1: final counts $(cat "$work/err")"
}

# Accepting at 90: Durand Élodie joins DURAND ELODIE at the end of the merged table, both rows
# leave their unmerged tables; the two undecided pairs stay where they were.
expect_status "suggestions accepted" 0 "$cli" merge "$table1" "$table2" "${keys[@]}" \
    --accept-suggestions 90 --merged "$work/m.csv" --unmerged1 "$work/u1.csv" \
    --unmerged2 "$work/u2.csv" --suggestions "$work/s.csv"
final_counts_true "suggestions accepted"
grep -qxF 'fusionnées : 9, non fusionnées table 1 : 5, non fusionnées table 2 : 6, ambiguës : 2' \
    "$work/err" || fail "accepted: the exact merge's summary $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 4 ] || fail "accepted: summary $(cat "$work/err")"
grep -qx 'aussi comparés : aucun ; poids de départ (moins de 50 lignes restantes)' "$work/err" ||
    fail "accepted: fields also compared $(cat "$work/err")"
acceptance_column "$here/expected/suggestions.csv" oui non non non non >"$work/want-s.csv"
cmp -s "$work/s.csv" "$work/want-s.csv" || fail "accepted: suggestions $(cat "$work/s.csv")"
{
    cat "$here/expected/merged.csv"
    printf 'Durand;\xc9lodie;4C;19/12/2012;Demi-pensionnaire;Mme Durand;DURAND;ELODIE;B1007;4,10\r\n'
} >"$work/want-m.csv"
cmp -s "$work/m.csv" "$work/want-m.csv" || fail "accepted: merged table $(tail -2 "$work/m.csv")"
grep -av '^Durand;' "$here/expected/unmerged1.csv" >"$work/want-u1.csv"
cmp -s "$work/u1.csv" "$work/want-u1.csv" || fail "accepted: unmerged 1"
grep -av '^DURAND;' "$here/expected/unmerged2.csv" >"$work/want-u2.csv"
cmp -s "$work/u2.csv" "$work/want-u2.csv" || fail "accepted: unmerged 2"
grep -qx 'suggestions accept.*es : 1' "$work/err" || fail "accepted count: $(cat "$work/err")"

# With birth dates: swapped fields and a compound first name confirmed by the date are merged;
# a namesake born a day later is listed for a check but not merged, a brother is not even listed.
# Row numbers are those of the unmerged tables, each sorted by its first compared field.
printf 'Nom;Pr\xe9nom;N\xe9 le\r\nAbadie;Marc;01/01/2012\r\nLef\xe8vre;Marie;25/06/2012\r\n' >"$work/a.csv"
printf 'Moreau;Zo\xe9;03/03/2011\r\nPetit;Jules;14/07/2013\r\nPetit;Emma;14/07/2013\r\n' >>"$work/a.csv"
printf 'Dubois;Hugo;02/02/2012\r\n' >>"$work/a.csv"
printf 'NOM;PRENOM;NAISSANCE\r\nABADIE;MARC;01/01/2012\r\nLEFEVRE;MARIE HELENE;2012-06-25\r\n' >"$work/b.csv"
printf 'ZOE;MOREAU;3/3/11\r\nPETIT;LOUIS;2013-07-14\r\nDUBOIS;HUGO;2012-02-03\r\n' >>"$work/b.csv"
expect_status "dated" 0 "$cli" merge "$work/a.csv" "$work/b.csv" --key "Nom=NOM" \
    --key "Prénom=PRENOM" --key "Né le=NAISSANCE" --suggestions "$work/ds.csv" \
    --accept-suggestions 95 --merged "$work/dm.csv" --unmerged1 "$work/du1.csv" \
    --unmerged2 "$work/du2.csv"
grep -qx 'après les suggestions acceptées, fusionnées : 3, non fusionnées table 1 : 3, non fusionnées table 2 : 2, ambiguës : 0' \
    "$work/err" || fail "dated: final counts $(cat "$work/err")"
printf 'Lef\xe8vre;Marie;25/06/2012;LEFEVRE;MARIE HELENE;2012-06-25\r\n' >"$work/want"
printf 'Moreau;Zo\xe9;03/03/2011;ZOE;MOREAU;3/3/11\r\n' >>"$work/want"
tail -n 2 "$work/dm.csv" >"$work/got"
cmp -s "$work/got" "$work/want" || fail "dated: accepted rows $(cat "$work/got")"
printf 'Nom;Pr\xe9nom;N\xe9 le\r\nDubois;Hugo;02/02/2012\r\nPetit;Jules;14/07/2013\r\nPetit;Emma;14/07/2013\r\n' >"$work/want"
cmp -s "$work/du1.csv" "$work/want" || fail "dated: unmerged 1 $(cat "$work/du1.csv")"
LC_ALL=C grep -aq $'^[0-9]*;[^;]*;[^;]*;2;2;Lef\xe8vre;Marie;25/06/2012;LEFEVRE;MARIE HELENE;2012-06-25;oui\r$' \
    "$work/ds.csv" || fail "dated: listed row numbers $(cat "$work/ds.csv")"
LC_ALL=C grep -aq $'^[0-9]*;date proche;[^;]*;1;1;Dubois;Hugo;02/02/2012;DUBOIS;HUGO;2012-02-03;non\r$' \
    "$work/ds.csv" || fail "dated: a namesake born a day later $(cat "$work/ds.csv")"
grep -aq 'LOUIS' "$work/ds.csv" && fail "dated: a brother is listed"

# Without a score, --accept-suggestions takes the window's default: the same files as with 95.
for way in default 95; do
    score=()
    [ "$way" = 95 ] && score=(95)
    expect_status "accept $way" 0 "$cli" merge "$work/a.csv" "$work/b.csv" --key "Nom=NOM" \
        --key "Prénom=PRENOM" --key "Né le=NAISSANCE" --accept-suggestions "${score[@]}" \
        --suggestions "$work/$way-s.csv" --merged "$work/$way-m.csv"
done
cmp -s "$work/default-s.csv" "$work/95-s.csv" || fail "default score: $(cat "$work/default-s.csv")"
cmp -s "$work/default-m.csv" "$work/95-m.csv" || fail "default score: merged table"
grep -qx 'suggestions accept.*es : 2' "$work/err" || fail "default score: $(cat "$work/err")"

# Compared on the names only, the birth dates both tables hold are found and compared by the
# suggestions: the compound first name the date confirms is accepted, which the names alone do
# not allow. Named by hand, the same; left out, the pair is not accepted. The summary says which.
also_compare() { # value of --also-compare, then the summary's line and the pair's acceptance
    expect_status "also $1" 0 "$cli" merge "$work/a.csv" "$work/b.csv" --key "Nom=NOM" \
        --key "Prénom=PRENOM" --also-compare "$1" --accept-suggestions \
        --suggestions "$work/also-s.csv" --merged "$work/also-m.csv"
    grep -qxF "aussi comparés : $2 ; poids de départ (moins de 50 lignes restantes)" \
        "$work/err" || fail "also $1: summary $(cat "$work/err")"
    LC_ALL=C grep -aq $'^[0-9]*;[^;]*;[^;]*;1;1;Lef\xe8vre;Marie;LEFEVRE;MARIE HELENE;'"$3"$'\r$' \
        "$work/also-s.csv" || fail "also $1: suggestions $(cat "$work/also-s.csv")"
}
also_compare auto "Né le = NAISSANCE" oui
also_compare "Né le=NAISSANCE" "Né le = NAISSANCE" oui
also_compare none aucun non
LC_ALL=C grep -aq $';N\xe9 le : identique, autre \xe9criture (++);' "$work/also-s.csv" &&
    fail "also none: the date still weighed $(cat "$work/also-s.csv")"
# Listing alone gives the same suggestions as accepting: the found date is read there too.
expect_status "also listed" 0 "$cli" merge "$work/a.csv" "$work/b.csv" --key "Nom=NOM" \
    --key "Prénom=PRENOM" --suggestions "$work/listed-also-s.csv"
grep -qxF "aussi comparés : Né le = NAISSANCE ; poids de départ (moins de 50 lignes restantes)" \
    "$work/err" || fail "also listed: summary $(cat "$work/err")"
also_compare auto "Né le = NAISSANCE" oui
sed 's/;oui\r$/;non\r/' "$work/also-s.csv" >"$work/want"
cmp -s "$work/listed-also-s.csv" "$work/want" || fail "also listed: $(cat "$work/listed-also-s.csv")"
for value in "Né le" "Né le=AUCUN" "" "auto,none"; do
    expect_status "also '$value'" 2 "$cli" merge "$work/a.csv" "$work/b.csv" --key "Nom=NOM" \
        --key "Prénom=PRENOM" --also-compare "$value"
done

# Accepting everything from 0 still takes each row once: of two pairs for one row, the one taken
# (equal scores: the first table-2 row) says "oui", the other "non".
expect_status "accept from 0" 0 "$cli" merge "$table1" "$table2" "${keys[@]}" \
    --accept-suggestions 0 --merged "$work/m.csv" --unmerged1 "$work/u1.csv" \
    --unmerged2 "$work/u2.csv" --suggestions "$work/s.csv"
grep -qx 'suggestions accept.*es : 3' "$work/err" || fail "accept from 0: $(cat "$work/err")"
final_counts_true "accept from 0"
acceptance_column "$here/expected/suggestions.csv" oui oui non oui non >"$work/want-s.csv"
cmp -s "$work/s.csv" "$work/want-s.csv" || fail "accept from 0: suggestions $(cat "$work/s.csv")"

# Mistakes in the command line, and an output that cannot be written.
for score in 101 -1 abc 9x ''; do
    expect_status "score '$score'" 2 "$cli" merge "$table1" "$table2" "${keys[@]}" \
        --accept-suggestions "$score"
done
expect_status "no file" 2 "$cli" merge "$table1" "$table2" "${keys[@]}" --suggestions
expect_status "missing folder" 1 "$cli" merge "$table1" "$table2" "${keys[@]}" \
    --suggestions "$work/none/s.csv"
grep -qxF "jumelix-cli: $work/none/s.csv : Nom de fichier incorrect." "$work/err" ||
    fail "missing folder: $(cat "$work/err")"
# A full disk stops the merge at the suggestions, which are written before the results.
if on_posix && [ -w /dev/full ]; then
    rm -f "$work/late.csv"
    expect_status "full disk" 1 "$cli" merge "$table1" "$table2" "${keys[@]}" \
        --suggestions /dev/full --merged "$work/late.csv"
    grep -q "^jumelix-cli: /dev/full : " "$work/err" || fail "full disk: $(cat "$work/err")"
    grep -q "fusionn" "$work/err" && fail "full disk: summary printed"
    [ -e "$work/late.csv" ] && fail "full disk: a result written after the suggestions failed"
fi
"$cli" --help >"$work/help"
grep -q -- '--suggestions SORTIE' "$work/help" || fail "help lacks --suggestions"
grep -q -- '--accept-suggestions \[SCORE\]' "$work/help" || fail "help lacks --accept-suggestions"
grep -q -- '--also-compare auto|none' "$work/help" || fail "help lacks --also-compare"

finish "all suggestion checks passed"
