#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The ENT options of jumelix-cli on the example export, the user list's header row, and
# "Ajouter entête" on a merge. Usage: bash ent_cli_test.sh <jumelix-cli> <examples folder>
set -u
source "$(dirname "$0")/lib.sh" "$1"
examples=$2
export=$examples/ENT-Identifiants/export-ent-college.csv
users=$examples/usersNT.txt

# Field n of every data row of a ';'-separated output, one line, blank-separated.
column() {
    tail -n +2 | tr -d '\r' | cut -d';' -f"$1" | tr '\n' ' ' | sed 's/ $//'
}

# expect_uids "what" "expected identifiers" show-arguments...
expect_uids() {
    local what=$1 expected=$2
    shift 2
    local actual
    if ! actual=$("$cli" show "$@" | column 2); then
        fail "$what: the command failed"
        return
    fi
    [ "$actual" = "$expected" ] || fail "$what: identifiers [$actual], expected [$expected]"
}

# The example holds, in order: three teachers (ENS001 twice), two staff, pupils each followed
# by their tutors (ELE003 and ELE004 share TUT004 and TUT005; TUT008 is a third tutor of
# ELE005; TUT012 sits under ELE007, which does not list it), ELE001 again and PER003.
all_once="ENS001 ENS002 ENS003 PER001 PER002 ELE001 TUT001 TUT002 ELE002 TUT003 ELE003 TUT004"
all_once+=" TUT005 ELE004 ELE005 TUT006 TUT007 TUT008 ELE006 TUT010 TUT009 ELE007 TUT012 PER003"
expect_uids "initial dialog choices" "$all_once" "$export"
# Named from inside its folder, the export is still recognised by the folder's name.
relative=$(cd "$examples/ENT-Identifiants" && "$cli" show export-ent-college.csv --ent-profile teachers \
    | column 2)
[ "$relative" = "ENS001 ENS002 ENS003" ] || fail "relative path: identifiers [$relative]"
expect_uids "teachers" "ENS001 ENS002 ENS003" "$export" --ent-profile teachers
# Saved to a file (not only written out), the export is filtered all the same; so is a user list
# given its header row.
"$cli" show "$export" --ent-profile teachers -o "$work/teachers.csv"
saved=$(column 2 <"$work/teachers.csv")
[ "$saved" = "ENS001 ENS002 ENS003" ] || fail "teachers saved to a file: identifiers [$saved]"
"$cli" show "$users" -o "$work/users.csv"
cmp -s "$work/users.csv" <("$cli" show "$users") || fail "user list saved to a file differs"
head -c 7 "$work/users.csv" | grep -q "^Classe;" || fail "user list saved without its header row"
expect_uids "teachers, duplicates kept" "ENS001 ENS002 ENS003 ENS001" \
    "$export" --ent-profile teachers --ent-dedup no
expect_uids "staff" "PER001 PER002 PER003" "$export" --ent-profile staff
expect_uids "teachers and staff" "ENS001 ENS002 ENS003 PER001 PER002 PER003" \
    "$export" --ent-profile teachers+staff
expect_uids "pupils" "ELE001 ELE002 ELE003 ELE004 ELE005 ELE006 ELE007" \
    "$export" --ent-profile pupils
expect_uids "tutors, not linked" \
    "TUT001 TUT002 TUT003 TUT004 TUT005 TUT006 TUT007 TUT008 TUT010 TUT009 TUT012" \
    "$export" --ent-profile tutors --ent-link-tutors no
expect_uids "linked tutors" "TUT001 TUT002 TUT003 TUT004 TUT005 TUT006 TUT007 TUT010 TUT009" \
    "$export" --ent-profile tutors
expect_uids "linked tutors, duplicates kept" \
    "TUT001 TUT002 TUT003 TUT004 TUT005 TUT004 TUT005 TUT006 TUT007 TUT010 TUT009" \
    "$export" --ent-profile tutors --ent-dedup no
expect_uids "linked tutors already connected" "TUT001 TUT003 TUT004 TUT005 TUT007 TUT010" \
    "$export" --ent-profile tutors --ent-connection already
expect_uids "never connected" "ENS002 PER002 TUT002 ELE002 ELE005 TUT006 TUT009" \
    "$export" --ent-connection never
expect_uids "already connected" \
    "ENS001 ENS003 PER001 ELE001 TUT001 TUT003 ELE003 TUT004 TUT005 ELE004 TUT007 TUT008 ELE006 TUT010 ELE007 TUT012 PER003" \
    "$export" --ent-connection already

# Linked tutors carry their pupil's last name, first name and identifier, the first pupil's
# when duplicates go.
linked=$("$cli" show "$export" --ent-profile tutors)
header=$(printf '%s\n' "$linked" | head -n 1 | tr -d '\r')
[[ "$header" == *$';Nom eleve;Pr\xE9nom eleve;UID eleve' ]] ||
    fail "linked tutors: header ends wrong: $header"
pupils=$(printf '%s\n' "$linked" | tail -n +2 | tr -d '\r' | cut -d';' -f2,12-14 | tr '\n' ' ')
expected_pupils="TUT001;Martin;Lucas;ELE001 TUT002;Martin;Lucas;ELE001 TUT003;Bernard;Chlo"$'\xE9'
expected_pupils+=";ELE002 TUT004;Petit;Emma;ELE003 TUT005;Petit;Emma;ELE003 TUT006;Moreau;In"$'\xE8'
expected_pupils+="s;ELE005 TUT007;Moreau;In"$'\xE8'"s;ELE005 TUT010;Girard;Noah;ELE006 "
expected_pupils+="TUT009;Girard;Noah;ELE006 "
[ "$pupils" = "$expected_pupils" ] || fail "linked tutors: pupils [$pupils]"
second=$("$cli" show "$export" --ent-profile tutors --ent-dedup no | tr -d '\r' |
    grep -a '^0341234A;TUT004;' | sed -n 2p | cut -d';' -f12-14)
[ "$second" = "Petit;Hugo;ELE004" ] || fail "second link of TUT004: [$second]"

# "Annuler", or no duplicate removal with no other pass, gives the file back byte for byte.
"$cli" show "$export" --ent-cancel --ent-profile teachers >"$work/cancelled.csv" ||
    fail "cancel: the command failed"
cmp -s "$work/cancelled.csv" "$export" || fail "cancel: the export did not come back unfiltered"
"$cli" show "$export" --ent-dedup no >"$work/nodedup.csv" || fail "no pass: the command failed"
cmp -s "$work/nodedup.csv" "$export" || fail "no pass: the export changed"

# The options act only on a path holding "ENT-Identifiants", exact case.
mkdir -p "$work/ent-identifiants" "$work/Exports-ENT-Identifiants-2023"
cp "$export" "$work/ent-identifiants/export.csv"
cp "$export" "$work/Exports-ENT-Identifiants-2023/export.csv"
"$cli" show "$work/ent-identifiants/export.csv" --ent-profile teachers >"$work/other-case.csv"
cmp -s "$work/other-case.csv" "$export" || fail "a lower-case folder name was filtered"
expect_uids "ENT mark inside a folder name" "ENS001 ENS002 ENS003" \
    "$work/Exports-ENT-Identifiants-2023/export.csv" --ent-profile teachers

# The user list gets its header row.
printf -v users_header 'Classe;Nom;Pr\xE9nom;Numero;id_Magret;serveur'
actual=$("$cli" show "$users" | tr -d '\r' | head -n 2 | tr '\n' '|')
[ "$actual" = "$users_header|4A;Martin;Lucas;20230101;lmartin12;srv-peda|" ] ||
    fail "user list header: [$actual]"

# Merges: the options filter every ENT file of the command, and only those.
summary() {
    "$cli" merge "$@" 2>&1 >/dev/null | tail -n 1
}
actual=$(summary "$export" "$users" --key Nom=Nom --key Prénom=Prénom --ent-profile pupils \
    --merged "$work/merged.csv")
[ "$actual" = "fusionnées : 7, non fusionnées table 1 : 0, non fusionnées table 2 : 1, ambiguës : 0" ] ||
    fail "pupils merged with the user list: $actual"
[ "$(tr -d '\r' <"$work/merged.csv" | wc -l)" = 8 ] || fail "merged file: not 7 rows and a header"

actual=$(summary "$export" "$work/Exports-ENT-Identifiants-2023/export.csv" --key UID=UID \
    --ent-profile teachers)
[ "$actual" = "fusionnées : 3, non fusionnées table 1 : 0, non fusionnées table 2 : 0, ambiguës : 0" ] ||
    fail "two ENT exports, both filtered: $actual"

# --add-header1 and --add-header2 turn a headerless list's first line into data.
cp "$users" "$work/liste-sans-entete.csv"
actual=$(summary "$export" "$work/liste-sans-entete.csv" --key Nom=champ_2 \
    --key Prénom=champ_3 --ent-profile pupils --add-header2)
[ "$actual" = "fusionnées : 7, non fusionnées table 1 : 0, non fusionnées table 2 : 1, ambiguës : 0" ] ||
    fail "--add-header2: $actual"
actual=$(summary "$work/liste-sans-entete.csv" "$export" --key champ_2=Nom \
    --key champ_3=Prénom --ent-profile pupils --add-header1)
[ "$actual" = "fusionnées : 7, non fusionnées table 1 : 1, non fusionnées table 2 : 0, ambiguës : 0" ] ||
    fail "--add-header1: $actual"
actual=$("$cli" show "$export" --ent-profile teachers --add-header | tr -d '\r' | head -n 2 |
    cut -d';' -f1,2,11 | tr '\n' '|')
[ "$actual" = "champ_1;champ_2;champ_11|RNE;UID;UID responsable 2|" ] ||
    fail "show --add-header after the filter: [$actual]"

# Bad option values are usage errors.
for args in "--ent-profile parents" "--ent-connection sometimes" "--ent-dedup maybe" \
    "--ent-link-tutors"; do
    # shellcheck disable=SC2086
    "$cli" show "$export" $args >/dev/null 2>&1
    status=$?
    [ "$status" = 2 ] || fail "show $args: exit status $status, expected 2"
done

finish "ENT command-line checks passed"
