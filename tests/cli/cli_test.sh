#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end checks of jumelix-cli on real files: outputs compared byte for byte, exit statuses
# and messages of the failures a script must be able to tell apart.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh" "$1"
examples="$2"

table1="$examples/eleves-vie-scolaire.csv"
table2="$examples/eleves-cantine.csv"

# show: the table as read, saved without column 0.
printf 'Nom;Pr\xe9nom;Classe\r\nDupont;;6A\r\nb;a\r\n' >"$work/t.csv"
expect_status "show to stdout" 0 "$cli" show "$work/t.csv"
expect_bytes "show to stdout" "$work/out" 'Nom;Pr\xe9nom;Classe\r\nDupont;;6A\r\nb;a;\r\n'
expect_status "show --tsv" 0 "$cli" show "$work/t.csv" --tsv
expect_bytes "show --tsv" "$work/out" 'Nom\tPr\xe9nom\tClasse\r\nDupont\t\t6A\r\nb\ta\t\r\n'
expect_status "show -o" 0 "$cli" show "$work/t.csv" -o "$work/saved.csv"
expect_bytes "show -o" "$work/saved.csv" 'Nom;Pr\xe9nom;Classe\r\nDupont;;6A\r\nb;a;\r\n'
expect_status "show -o --tsv" 0 "$cli" show "$work/t.csv" -o "$work/saved.tsv" --tsv
expect_bytes "show -o --tsv" "$work/saved.tsv" 'Nom\tPr\xe9nom\tClasse\r\nDupont\t\t6A\r\nb\ta\t\r\n'
# A table saved over its own file is read whole before the file is replaced.
cp "$work/t.csv" "$work/self.csv"
expect_status "show onto itself" 0 "$cli" show "$work/self.csv" -o "$work/self.csv"
expect_bytes "show onto itself" "$work/self.csv" 'Nom;Pr\xe9nom;Classe\r\nDupont;;6A\r\nb;a;\r\n'
ln -f "$work/self.csv" "$work/self-link.csv"
expect_status "show onto a link of itself" 0 "$cli" show "$work/self.csv" -o "$work/self-link.csv" --tsv
expect_bytes "show onto a link of itself" "$work/self.csv" 'Nom\tPr\xe9nom\tClasse\r\nDupont\t\t6A\r\nb\ta\t\r\n'
# A missing input leaves an existing output as it was, and is named.
expect_status "missing input, existing output" 1 "$cli" show "$work/missing.csv" -o "$work/saved.csv"
grep -qxF "jumelix-cli: $work/missing.csv : Fichier introuvable." "$work/err" ||
    fail "missing input, existing output message: $(cat "$work/err")"
expect_bytes "missing input, existing output" "$work/saved.csv" 'Nom;Pr\xe9nom;Classe\r\nDupont;;6A\r\nb;a;\r\n'
# An empty input fails as a load does, and the output is not created.
: >"$work/empty-in.csv"
expect_status "empty input to a file" 1 "$cli" show "$work/empty-in.csv" -o "$work/never.csv"
grep -qxF "jumelix-cli: $work/empty-in.csv : Le fichier ne contient aucune ligne." "$work/err" ||
    fail "empty input to a file message: $(cat "$work/err")"
[ -e "$work/never.csv" ] && fail "empty input to a file: the output was created"
# --sort names the field in UTF-8; empty cells come back as a space.
expect_status "show --sort" 0 "$cli" show "$work/t.csv" --sort "Prénom"
expect_bytes "show --sort" "$work/out" 'Nom;Pr\xe9nom;Classe\r\nDupont; ;6A\r\nb;a; \r\n'
expect_status "show --sort #N" 0 "$cli" show "$work/t.csv" --sort "#1"
expect_bytes "show --sort #N" "$work/out" 'Nom;Pr\xe9nom;Classe\r\nb;a; \r\nDupont; ;6A\r\n'
expect_status "show --add-header" 0 "$cli" show "$work/t.csv" --add-header
expect_bytes "show --add-header" "$work/out" \
    'champ_1;champ_2;champ_3\r\nNom;Pr\xe9nom;Classe\r\nDupont;;6A\r\nb;a;\r\n'

# A file without separator would lose its fields: the warning ends the command with status 1,
# naming the file, and an existing output keeps its bytes (through the straight copy as well
# as through a sort).
printf 'Nom\r\nDupont\r\n' >"$work/one.csv"
expect_status "one column" 1 "$cli" show "$work/one.csv"
grep -qF "jumelix-cli: $work/one.csv : table csv  ?  , il faut :  ou ;" "$work/err" ||
    fail "one column: no warning naming the file ($(cat "$work/err"))"
[ -s "$work/out" ] && fail "one column: output should be empty"
printf 'precious;bytes\r\n' >"$work/precious.csv"
for form in "" "--sort #1"; do
    # shellcheck disable=SC2086
    expect_status "one column over an output $form" 1 "$cli" show "$work/one.csv" $form \
        -o "$work/precious.csv"
    expect_bytes "one column over an output $form" "$work/precious.csv" 'precious;bytes\r\n'
done
[ "$(ls -A "$work" | grep -c '^\.precious')" -eq 0 ] || fail "one column: a stray file is left"

# Failures: French message, status 1; usage errors: status 2.
expect_status "missing file" 1 "$cli" show "$work/missing.csv"
grep -qxF "jumelix-cli: $work/missing.csv : Fichier introuvable." "$work/err" ||
    fail "missing file message: $(cat "$work/err")"
expect_status "missing folder" 1 "$cli" show "$work/none/t.csv"
grep -qxF "jumelix-cli: $work/none/t.csv : Nom de fichier incorrect." "$work/err" ||
    fail "missing folder message: $(cat "$work/err")"
: >"$work/empty.csv"
expect_status "empty file" 1 "$cli" show "$work/empty.csv"
# An output that cannot be written is found before the table is read, and named.
expect_status "save into a missing folder" 1 "$cli" show "$work/missing.csv" -o "$work/none/out.csv"
grep -qxF "jumelix-cli: $work/none/out.csv : Nom de fichier incorrect." "$work/err" ||
    fail "save into a missing folder message: $(cat "$work/err")"
expect_status "no command" 2 "$cli"
expect_status "unknown option" 2 "$cli" show "$work/t.csv" --bogus
expect_status "unknown sort field" 2 "$cli" show "$work/t.csv" --sort Absent
grep -q 'Absent' "$work/err" || fail "unknown field not named"
expect_status "five keys" 2 "$cli" merge "$table1" "$table2" --key '#1=#1' --key '#1=#1' \
    --key '#1=#1' --key '#1=#1' --key '#1=#1'
expect_status "no key" 2 "$cli" merge "$table1" "$table2"
expect_status "bad ambiguous" 2 "$cli" merge "$table1" "$table2" --key Nom=NOM --ambiguous maybe

# The example merge, all three results compared with reviewed copies.
expect_status "example merge" 0 "$cli" merge "$table1" "$table2" --key Nom=NOM \
    --key "Prénom=PRENOM" --merged "$work/m.csv" --unmerged1 "$work/u1.csv" \
    --unmerged2 "$work/u2.csv"
cmp -s "$work/m.csv" "$here/expected/merged.csv" || fail "example merged table differs"
cmp -s "$work/u1.csv" "$here/expected/unmerged1.csv" || fail "example unmerged 1 differs"
cmp -s "$work/u2.csv" "$here/expected/unmerged2.csv" || fail "example unmerged 2 differs"
grep -qF 'fusionnées : 9, non fusionnées table 1 : 5, non fusionnées table 2 : 6, ambiguës : 2' \
    "$work/err" || fail "summary line: $(cat "$work/err")"
# A full disk stops the merge at the result that cannot be written: the results before it are
# whole, those after it never started, and the summary is not printed.
if on_posix && [ -w /dev/full ]; then
    rm -f "$work/late.csv"
    expect_status "full disk" 1 "$cli" merge "$table1" "$table2" --key Nom=NOM \
        --key "Prénom=PRENOM" --merged - --unmerged1 /dev/full --unmerged2 "$work/late.csv"
    cmp -s "$work/out" "$here/expected/merged.csv" || fail "full disk: merged table not whole"
    grep -q "^jumelix-cli: /dev/full : " "$work/err" || fail "full disk: $(cat "$work/err")"
    grep -q "fusionn" "$work/err" && fail "full disk: summary printed"
    [ -e "$work/late.csv" ] && fail "full disk: a later result was written"
fi

# Ambiguous rows take their first candidate with --ambiguous first; chosen fields only.
expect_status "first candidate" 0 "$cli" merge "$table1" "$table2" --key '#1=#1' \
    --key '#2=#2' --add1 'Nom,Classe' --add2 Badge --ambiguous first --merged "$work/f.csv"
grep -q $'^Gar\xe7on;6B;B1013\r$' "$work/f.csv" || fail "first candidate not taken"
[ "$(wc -l <"$work/f.csv")" -eq 12 ] || fail "first candidate: 11 merged rows expected"

# No field ticked: one column, so the saved file is empty.
expect_status "no fields" 0 "$cli" merge "$table1" "$table2" --key Nom=NOM --add1 '' \
    --add2 '' --merged "$work/n.csv"
[ -s "$work/n.csv" ] && fail "no fields: the merged file should be empty"

# A field to carry past the last column is refused, not dropped without a word.
expect_status "field to carry past the last column" 2 "$cli" merge "$table1" "$table2" \
    --key Nom=NOM --add1 'Nom,#40' --merged "$work/q.csv"
grep -qF 'champ inconnu dans la table 1 : #40' "$work/err" ||
    fail "field to carry past the last column: $(cat "$work/err")"
[ -e "$work/q.csv" ] && fail "field to carry past the last column: an output was written"

# The two tables load side by side, yet messages and failures read as if one after the other:
# table 1's warning, then table 2's failure; a failing table 1 silences table 2.
printf 'Nom;Classe\r\nC\xc5\x81ur;6A\r\n' >"$work/warns.csv"
expect_status "warning then failure" 1 "$cli" merge "$work/warns.csv" "$work/missing.csv" --key '#1=#1'
head -n 1 "$work/err" | grep -qF "jumelix-cli: $work/warns.csv : Fichier lu avec" ||
    fail "warning then failure: the warning names no table ($(cat "$work/err"))"
[ "$(tail -n 1 "$work/err")" = "jumelix-cli: $work/missing.csv : Fichier introuvable." ] ||
    fail "warning then failure: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 2 ] || fail "warning then failure: $(cat "$work/err")"
# A table without separator ends a merge too, before any output, naming the table.
expect_status "merge of a table without separator" 1 "$cli" merge "$table1" "$work/one.csv" \
    --key '#1=#1' --merged "$work/never-merged.csv"
grep -qF "jumelix-cli: $work/one.csv : table csv  ?  , il faut :  ou ;" "$work/err" ||
    fail "merge of a table without separator: $(cat "$work/err")"
[ -e "$work/never-merged.csv" ] && fail "merge of a table without separator: an output was written"
expect_status "failure first" 1 "$cli" merge "$work/missing.csv" "$work/one.csv" --key '#1=#1'
printf 'jumelix-cli: %s : Fichier introuvable.\n' "$work/missing.csv" >"$work/want"
cmp -s "$work/err" "$work/want" || fail "failure first: $(cat "$work/err")"

# Both tables fail: table 1's failure alone. Both warn: table 1's warnings, then table 2's.
expect_status "both fail" 1 "$cli" merge "$work/missing.csv" "$work/missing2.csv" --key '#1=#1'
printf 'jumelix-cli: %s : Fichier introuvable.\n' "$work/missing.csv" >"$work/want"
cmp -s "$work/err" "$work/want" || fail "both fail: $(cat "$work/err")"
printf 'Nom;X\r\nC\xc5\x81ur;1\r\n' >"$work/w1.csv"
printf 'Nom;X\r\nA;1\r\nB\xc5\x81;2\r\n' >"$work/w2.csv"
expect_status "both warn" 0 "$cli" merge "$work/w1.csv" "$work/w2.csv" --key '#1=#1'
[ "$(grep -o 'premier : ligne [0-9]*' "$work/err" | tr '\n' ,)" = \
    "premier : ligne 2,premier : ligne 3," ] || fail "both warn: $(cat "$work/err")"
[ "$(head -n 2 "$work/err" | cut -d' ' -f2 | tr '\n' ,)" = "$work/w1.csv,$work/w2.csv," ] ||
    fail "both warn: each warning names its table ($(cat "$work/err"))"

# The same file on both sides merges every row with itself.
expect_status "same file" 0 "$cli" merge "$table1" "$table1" --key Nom=Nom --key "Prénom=Prénom" \
    --unmerged1 "$work/s1.csv"
grep -qF 'fusionnées : 14, non fusionnées table 1 : 0' "$work/err" || fail "same file"

# Encodings. A UTF-8 export is read into the table's Windows-1252 text: "œ" has its own byte,
# a letter outside Windows-1252 takes its Latin best fit and the user is told on stderr.
printf 'Nom;Pr\xc3\xa9nom\r\nC\xc5\x93ur;\xc5\x81ucja\r\n' >"$work/u8.csv"
expect_status "UTF-8 read" 0 "$cli" show "$work/u8.csv"
expect_bytes "UTF-8 read" "$work/out" 'Nom;Pr\xe9nom\r\nC\x9cur;Lucja\r\n'
grep -qF '1 caractère remplacé (premier : ligne 2)' "$work/err" || fail "UTF-8 read: $(cat "$work/err")"
expect_status "UTF-8 written" 0 "$cli" show "$work/u8.csv" --output-encoding utf-8
expect_bytes "UTF-8 written" "$work/out" 'Nom;Pr\xc3\xa9nom\r\nC\xc5\x93ur;Lucja\r\n'
expect_status "UTF-8 with signature saved" 0 "$cli" show "$work/u8.csv" --tsv \
    --output-encoding utf-8-bom -o "$work/u8.txt"
expect_bytes "UTF-8 with signature saved" "$work/u8.txt" \
    '\xef\xbb\xbfNom\tPr\xc3\xa9nom\r\nC\xc5\x93ur\tLucja\r\n'
expect_status "encoding forced" 0 "$cli" show "$work/u8.csv" --encoding windows-1252
expect_bytes "encoding forced" "$work/out" 'Nom;Pr\xc3\xa9nom\r\nC\xc5\x93ur;\xc5\x81ucja\r\n'
printf '\xfe\xff\0N\0o\0m\0;\0x\0\r\0\n\0C\1S\0u\0r\0;\0y' >"$work/u16.csv"
expect_status "UTF-16 big endian" 0 "$cli" show "$work/u16.csv"
expect_bytes "UTF-16 big endian" "$work/out" 'Nom;x\r\nC\x9cur;y\r\n'
expect_status "unknown encoding" 2 "$cli" show "$work/u8.csv" --encoding latin-9
expect_status "unknown output encoding" 2 "$cli" merge "$table1" "$table2" --key Nom=NOM \
    --output-encoding utf-16
expect_status "help lists the encodings" 0 "$cli" --help
grep -qF -- '--encoding1' "$work/out" && grep -qF 'utf-8-bom' "$work/out" || fail "help"
# Merging the UTF-8 example with the Windows-1252 one on Nom + Prénom: the accented names meet.
expect_status "UTF-8 with Windows-1252" 0 "$cli" merge "$table1" \
    "$examples/eleves-restauration-utf8.csv" --key Nom=Nom --key "Prénom=Prénom" \
    --encoding1 windows-1252 --merged "$work/m8.csv"
grep -qF 'fusionnées : 8, non fusionnées table 1 : 6, non fusionnées table 2 : 3' "$work/err" \
    || fail "UTF-8 with Windows-1252: $(cat "$work/err")"

finish "all command-line checks passed"
