#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The conventions of jumelix-cli's command line that a script leans on: fields named past the
# last column or through a header holding "=", --help and "--" anywhere, options given twice,
# encoding names in capitals, and outputs that would overwrite an input or cannot be made.
set -u
source "$(dirname "$0")/lib.sh" "$1"
cd "$work" || exit 1
# No case reads standard input: one waiting on it would hang instead of failing.
exec </dev/null

expect_err() { # name, text stderr must hold on a line of its own after "jumelix-cli: "
    grep -qxF "jumelix-cli: $2" "$work/err" || fail "$1: $(head -3 "$work/err")"
}

printf 'Nom;Pr\xe9nom;Classe\r\nDupont;Jean;6A\r\nMartin;L\xe9a;5B\r\n' >t1.csv
printf 'NOM;PRENOM\r\nMartin;Lea\r\nDupont;Jean\r\n' >t2.csv

# A column past the table's last names no field: a usage error, before any result is written.
# The last column itself is a field.
while IFS='|' read -r name message args; do
    read -ra words <<<"$args"
    rm -f never.csv
    expect_status "$name" 2 "$cli" "${words[@]}"
    expect_err "$name" "$message"
    [ -e never.csv ] && fail "$name: an output was written"
done <<'EOF'
key past table 1|champ inconnu dans la table 1 : #4|merge t1.csv t2.csv --key #4=#1 --merged never.csv
key past table 2|champ inconnu dans la table 2 : #3|merge t1.csv t2.csv --key #3=#3 --merged never.csv
second key past|champ inconnu dans la table 1 : #9|merge t1.csv t2.csv --key #1=#1 --key #9=#2 --merged never.csv
sort past the last|champ inconnu dans la table 1 : #4|show t1.csv --sort #4 -o never.csv
sort on column 0|champ inconnu dans la table 1 : #0|show t1.csv --sort #0 -o never.csv
EOF
expect_status "sort on the last column" 0 "$cli" show t1.csv --sort '#3'
[ "$(od -An -tx1 <out)" = "$(printf 'Nom;Pr\xe9nom;Classe\r\nMartin;L\xe9a;5B\r\nDupont;Jean;6A\r\n' |
    od -An -tx1)" ] || fail "sort on the last column: $(cat out)"
expect_status "key on the last columns" 0 "$cli" merge t1.csv t2.csv --key '#1=#2'
grep -qF 'fusionnées : 0, non fusionnées table 1 : 2' err || fail "key on the last columns"

# A header holding "=": the pair is cut at the "=" that leaves a known field on each side.
# Columns: name, table 1's header line, table 2's header line, the pair, status, what stderr says
# (the summary of a merge that ran, else the usage error).
while IFS='|' read -r name header1 header2 pair status says; do
    printf '%s\r\n1;Dupont\r\n2;Martin\r\n' "$header1" >e1.csv
    printf '%s\r\nMartin;2\r\nDupont;1\r\n' "$header2" >e2.csv
    expect_status "$name" "$status" "$cli" merge e1.csv e2.csv --key "$pair" --merged e.csv
    grep -qF -- "$says" err || fail "$name: $(head -2 err)"
done <<'EOF'
"=" in table 1's header|A=B;Nom|NOM;C|A=B=C|0|fusionnées : 2, non fusionnées table 1 : 0
"=" in table 2's header|A;Nom|NOM;B=C|A=B=C|0|fusionnées : 2, non fusionnées table 1 : 0
"=" in a header, #N on the other side|A=B;Nom|NOM;C|A=B=#2|0|fusionnées : 2, non fusionnées table 1 : 0
#N, then "=" in a header|A=B;Nom|NOM;B=C|#1=B=C|0|fusionnées : 2, non fusionnées table 1 : 0
"=" on both sides|A=B;Nom|NOM;C=D|A=B=C=D|0|fusionnées : 2, non fusionnées table 1 : 0
two cuts that work|A;A=B|B=C;C|A=B=C|2|jumelix-cli: paire de champs ambiguë (plusieurs coupures au "=") : A=B=C
no cut, table 2 side unknown|A=B;Nom|NOM;C|A=B=Z|2|jumelix-cli: champ inconnu dans la table 2 : Z
no cut, table 1 side unknown|A=B;Nom|NOM;C|Q=B=C|2|jumelix-cli: champ inconnu dans la table 1 : Q
one "=", table 1 side unknown|A;Nom|NOM;C|Q=C|2|jumelix-cli: champ inconnu dans la table 1 : Q
one "=", table 2 side unknown|A;Nom|NOM;C|A=Z|2|jumelix-cli: champ inconnu dans la table 2 : Z
EOF

# --help or -h anywhere asks for the help alone, whatever else the line holds; the value of an
# option is a value, and after "--" every word is a file name.
while IFS='|' read -r name args; do
    read -ra words <<<"$args"
    rm -f never.csv
    expect_status "$name" 0 "$cli" "${words[@]}"
    grep -q '^Utilisation :' out || fail "$name: no help on standard output"
    [ -s err ] && fail "$name: $(head -2 err)"
    [ -e never.csv ] && fail "$name: the command ran"
done <<'EOF'
--help last|merge t1.csv t2.csv --key Nom=NOM --merged never.csv --help
-h in the middle|show t1.csv -h -o never.csv
after a mistake|merge t1.csv --bogus --merged never.csv --merged never.csv --help
after a misspelt command|mrege t1.csv -h
EOF
# --version names the program, its version and its licence, on standard output alone.
expect_status "--version" 0 "$cli" --version
head -n 1 out | grep -qx 'jumelix-cli [0-9][0-9.]*' || fail "--version: first line $(head -n 1 out)"
grep -qF 'GPL-3.0-or-later' out || fail "--version: no licence in $(cat out)"
[ -s err ] && fail "--version: $(head -2 err)"
expect_status "--help as the value of -o" 0 "$cli" show t1.csv -o --help
cmp -s -- --help t1.csv || fail "--help as the value of -o: not written to a file of that name"
expect_status "--help after --" 0 "$cli" show -- --help
cmp -s out t1.csv || fail "--help after --: $(head -2 out)"
cp t1.csv ./-t1.csv
cp t2.csv ./-t2.csv
expect_status "a file named -t1.csv" 2 "$cli" show -t1.csv
expect_err "a file named -t1.csv" "option inconnue : -t1.csv"
expect_status "a file named -t1.csv after --" 0 "$cli" show -- -t1.csv
cmp -s out t1.csv || fail "a file named -t1.csv after --: $(head -2 out)"
expect_status "tables named -t1.csv -t2.csv after --" 0 "$cli" merge --key Nom=NOM --merged - \
    -- -t1.csv -t2.csv
grep -qF 'fusionnées : 2, non fusionnées table 1 : 0' err || fail "after --: $(head -2 err)"
expect_status "an option after --" 2 "$cli" show -- t1.csv --tsv
expect_err "an option after --" "show attend un seul fichier"

# An option that takes one value takes it once: a second one, by the same option or by one that
# gives the same setting, is a usage error, before any output is written.
while IFS='|' read -r name message args; do
    read -ra words <<<"$args"
    rm -f a.csv b.csv
    expect_status "$name" 2 "$cli" "${words[@]}"
    expect_err "$name" "$message"
    [ -e a.csv ] || [ -e b.csv ] && fail "$name: an output was written"
done <<'EOF'
-o twice|option donnée deux fois : -o|show t1.csv -o a.csv -o b.csv
-o and --output|options redondantes : -o et --output|show t1.csv -o a.csv --output b.csv
--sort twice|option donnée deux fois : --sort|show t1.csv --sort Nom --sort Nom -o a.csv
show --encoding twice|option donnée deux fois : --encoding|show t1.csv --encoding auto --encoding utf-8 -o a.csv
--output-encoding twice|option donnée deux fois : --output-encoding|show t1.csv --output-encoding utf-8 -o a.csv --output-encoding utf-8
--merged twice|option donnée deux fois : --merged|merge t1.csv t2.csv --key Nom=NOM --merged a.csv --merged b.csv
--unmerged1 twice|option donnée deux fois : --unmerged1|merge t1.csv t2.csv --key Nom=NOM --unmerged1 a.csv --unmerged1 b.csv
--unmerged2 twice|option donnée deux fois : --unmerged2|merge t1.csv t2.csv --key Nom=NOM --unmerged2 a.csv --unmerged2 b.csv
--suggestions twice|option donnée deux fois : --suggestions|merge t1.csv t2.csv --key Nom=NOM --suggestions a.csv --suggestions b.csv
--accept-suggestions twice|option donnée deux fois : --accept-suggestions|merge t1.csv t2.csv --key Nom=NOM --accept-suggestions 90 --accept-suggestions 80 --merged a.csv
--add1 twice|option donnée deux fois : --add1|merge t1.csv t2.csv --key Nom=NOM --add1 Nom --add1 Classe --merged a.csv
--add2 twice|option donnée deux fois : --add2|merge t1.csv t2.csv --key Nom=NOM --add2 NOM --add2 NOM --merged a.csv
--ambiguous twice|option donnée deux fois : --ambiguous|merge t1.csv t2.csv --key Nom=NOM --ambiguous skip --ambiguous first --merged a.csv
--encoding1 twice|option donnée deux fois : --encoding1|merge t1.csv t2.csv --key Nom=NOM --encoding1 utf-8 --encoding1 utf-8 --merged a.csv
--encoding then --encoding2|options redondantes : --encoding et --encoding2|merge t1.csv t2.csv --key Nom=NOM --encoding auto --encoding2 utf-8 --merged a.csv
--encoding1 then --encoding|options redondantes : --encoding1 et --encoding|merge t1.csv t2.csv --key Nom=NOM --encoding1 auto --encoding utf-8 --merged a.csv
merge --output-encoding twice|option donnée deux fois : --output-encoding|merge t1.csv t2.csv --key Nom=NOM --output-encoding utf-8 --output-encoding utf-8-bom --merged a.csv
--ent-profile twice|option donnée deux fois : --ent-profile|show t1.csv --ent-profile none --ent-profile pupils -o a.csv
--ent-link-tutors twice|option donnée deux fois : --ent-link-tutors|merge t1.csv t2.csv --key Nom=NOM --ent-link-tutors yes --ent-link-tutors no --merged a.csv
--ent-connection twice|option donnée deux fois : --ent-connection|show t1.csv --ent-connection all --ent-connection never -o a.csv
--ent-dedup twice|option donnée deux fois : --ent-dedup|show t1.csv --ent-dedup yes --ent-dedup no -o a.csv
EOF
# --key comes again, one pair each time; a flag given twice is the flag.
expect_status "--key four times" 0 "$cli" merge t1.csv t2.csv --key Nom=NOM --key "Prénom=PRENOM" \
    --key Nom=NOM --key '#1=#1' --merged -
grep -qF 'fusionnées : 2, non fusionnées table 1 : 0' err || fail "--key four times: $(cat err)"
expect_status "flags twice" 0 "$cli" show t1.csv --tsv --tsv --ent-cancel --ent-cancel
grep -qF "$(printf 'Nom\tPr\xe9nom\tClasse')" out || fail "flags twice: $(head -1 out)"

# File names with letters outside the ANSI code page, in which Windows gives a program its
# arguments: read and written under their own names.
cp t1.csv 'classe-Ωλ.csv'
expect_status "names outside the code page" 0 "$cli" show 'classe-Ωλ.csv' -o 'copie-Ωλ.csv'
cmp -s 'copie-Ωλ.csv' t1.csv || fail "names outside the code page: $(ls)"

# Encoding names in any case.
printf 'Nom;Pr\xc3\xa9nom\r\nC\xc5\x93ur;L\xc3\xa9a\r\n' >u8.csv
expect_status "--encoding UTF-8" 0 "$cli" show u8.csv --encoding UTF-8
[ "$(od -An -tx1 <out)" = "$(printf 'Nom;Pr\xe9nom\r\nC\x9cur;L\xe9a\r\n' | od -An -tx1)" ] ||
    fail "--encoding UTF-8: $(od -c <out | head -2)"
expect_status "--output-encoding UTF-8-Bom" 0 "$cli" show t1.csv --output-encoding UTF-8-Bom
[ "$(head -c 6 out | od -An -tx1)" = "$(printf '\xef\xbb\xbfNom' | od -An -tx1)" ] ||
    fail "--output-encoding UTF-8-Bom: $(od -c <out | head -1)"
expect_status "--output-encoding Windows-1252" 0 "$cli" show u8.csv --output-encoding Windows-1252
[ "$(od -An -tx1 <out)" = "$(printf 'Nom;Pr\xe9nom\r\nC\x9cur;L\xe9a\r\n' | od -An -tx1)" ] ||
    fail "--output-encoding Windows-1252: $(od -c <out | head -2)"
expect_status "--encoding1 Windows-1252 --encoding2 Utf-8" 0 "$cli" merge t1.csv u8.csv \
    --key Nom=Nom --encoding1 Windows-1252 --encoding2 Utf-8
expect_status "an unknown name, as typed" 2 "$cli" show t1.csv --encoding Latin-9
expect_err "an unknown name, as typed" "valeur inconnue pour --encoding : Latin-9"

# An output of a merge that is one of its tables, however spelt, is refused before either table
# is read (table 2 is missing here) and leaves the table as it was.
mkdir sub
ln -f t1.csv hard-t1.csv
ln -sf "$work/t1.csv" soft-t1.csv
cp t1.csv t1.before
while IFS='|' read -r name output spelling; do
    expect_status "$name" 2 "$cli" merge t1.csv missing.csv --key Nom=NOM "$output" "$spelling"
    expect_err "$name" "la sortie $spelling désigne la table lue t1.csv"
    cmp -s t1.csv t1.before || fail "$name: table 1 changed"
done <<EOF
--suggestions onto table 1|--suggestions|t1.csv
--merged through ./|--merged|./t1.csv
--unmerged1 through sub/..|--unmerged1|sub/../t1.csv
--unmerged2 by its full path|--unmerged2|$work/t1.csv
a hard link|--merged|hard-t1.csv
a symbolic link|--suggestions|soft-t1.csv
EOF
expect_status "onto table 2" 2 "$cli" merge t1.csv t2.csv --key Nom=NOM --unmerged2 ./t2.csv
expect_err "onto table 2" "la sortie ./t2.csv désigne la table lue t2.csv"
# Where the program finds a file whatever the letter case of its name (Windows), a name in other
# letters is that file: as an output it is table 1, and two new outputs so named are one file.
if "$cli" show T1.CSV >/dev/null 2>&1; then
    expect_status "table 1 in capitals" 2 "$cli" merge t1.csv missing.csv --key Nom=NOM \
        --merged T1.CSV
    expect_err "table 1 in capitals" "la sortie T1.CSV désigne la table lue t1.csv"
    cmp -s t1.csv t1.before || fail "table 1 in capitals: table 1 changed"
    expect_status "two new outputs in other letters" 2 "$cli" merge t1.csv t2.csv --key Nom=NOM \
        --merged nouveau.csv --unmerged1 NOUVEAU.CSV
    expect_err "two new outputs in other letters" \
        "deux sorties désignent le même fichier : nouveau.csv et NOUVEAU.CSV"
fi
if on_posix; then
    "$cli" merge t1.csv missing.csv --key Nom=NOM --merged /dev/stdout >>t1.csv 2>err
    status=$?
    [ "$status" -eq 2 ] || fail "standard output onto table 1: status $status ($(head -1 err))"
    cmp -s t1.csv t1.before || fail "standard output onto table 1: table 1 changed"
fi

# An output whose folder takes no new file is refused, named, before either table is read,
# even for root, whom every access check lets through.
if on_posix && [ -r /proc/version ] && [ -d /sys/kernel ]; then
    for output in /proc/version /proc/new.csv /sys/kernel/new.csv; do
        expect_status "output $output" 1 "$cli" merge missing.csv t2.csv --key Nom=NOM \
            --merged "$output"
        expect_err "output $output" "$output : Accès au fichier refusé."
    done
    expect_status "show -o /proc/version" 1 "$cli" show missing.csv -o /proc/version
    expect_err "show -o /proc/version" "/proc/version : Accès au fichier refusé."
fi
# Outputs that are not files in a folder still take the tables: /dev/null, /dev/stdout, a pipe.
if on_posix; then
    mkfifo pipe
    # Held open at both ends until the command is over: the command finds its reader ready, and the
    # reader waits for the end of what the command writes.
    exec 3<>pipe
    cat pipe >piped.csv 3>&- &
    reader=$!
    # Classes and names never meet: every row is left over, each table sorted by its key.
    expect_status "special outputs" 0 "$cli" merge t1.csv t2.csv --key '#3=#1' --merged /dev/null \
        --unmerged1 /dev/stdout --unmerged2 pipe
    exec 3>&-
    wait "$reader"
    [ "$(od -An -tx1 <out)" = "$(printf 'Nom;Pr\xe9nom;Classe\r\nMartin;L\xe9a;5B\r\nDupont;Jean;6A\r\n' |
        od -An -tx1)" ] || fail "special outputs: /dev/stdout got $(cat out)"
    [ "$(od -An -tx1 <piped.csv)" = "$(printf 'NOM;PRENOM\r\nDupont;Jean\r\nMartin;Lea\r\n' |
        od -An -tx1)" ] || fail "special outputs: the pipe got $(cat piped.csv)"
fi
# The probe of a folder leaves nothing behind.
leftovers="$(find "$work" -name '.jumelix-*')"
[ -z "$leftovers" ] || fail "probe files left: $leftovers"

finish "all command-line convention checks passed"
