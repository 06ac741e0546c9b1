#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Workbooks on the command line: a good one read (its sheet chosen by --sheet), a bad one or a
# file holding no table refused with status 1 and its message, nothing written in its place.
# Usage: sheets_cli_test.sh JUMELIX_CLI
source "$(dirname "$0")/lib.sh" "$1"
export LC_ALL=fr_FR.UTF-8

# A small .xlsx zipped from its XML, in the order a workbook lists its parts.
make_xlsx() { # file, sheet 1 rows (XML)
    local dir="$work/parts"
    rm -rf "$dir" && mkdir -p "$dir/xl/_rels" "$dir/xl/worksheets"
    printf '%s' '<workbook xmlns:r="r"><sheets><sheet name="Élèves" r:id="rId1"/><sheet name="Autre" r:id="rId2"/></sheets></workbook>' >"$dir/xl/workbook.xml"
    printf '%s' '<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="x/worksheet" Target="worksheets/sheet2.xml"/></Relationships>' >"$dir/xl/_rels/workbook.xml.rels"
    printf '<worksheet><sheetData>%s</sheetData></worksheet>' "$2" >"$dir/xl/worksheets/sheet1.xml"
    printf '%s' '<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>autre</t></is></c></row></sheetData></worksheet>' >"$dir/xl/worksheets/sheet2.xml"
    (cd "$dir" && /usr/bin/python3 -c 'import sys, zipfile, os
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for root, _, files in os.walk("."):
        for f in files: z.write(os.path.join(root, f))' "$1")
}

cell() { printf '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' "$1" "$2"; }
make_xlsx "$work/good.xlsx" "<row r=\"1\">$(cell A1 Nom)$(cell B1 Prénom)</row><row r=\"2\">$(cell A2 Dupont)<c r=\"B2\"><v>12.5</v></c></row>"

run "$cli" show "$work/good.xlsx"
expect "good workbook" 0
expect_bytes "good workbook's table" "$work/out" 'Nom;Pr\351nom\r\nDupont;12,5\r\n'
run "$cli" show "$work/good.xlsx" --sheet Autre
expect "sheet by name" 0
expect_bytes "sheet by name's table" "$work/out" 'autre\r\n'

printf 'ancien\r\n' >"$work/kept.csv"
make_xlsx "$work/bad.xlsx" "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>"
cases=(
    "bad.xlsx||jumelix-cli: $work/bad.xlsx : classeur endommagé (la cellule de la ligne 1 renvoie au texte partagé 3, il n'y en a que 0)"
    "good.xlsx|--sheet 3|jumelix-cli: $work/good.xlsx : feuille 3 introuvable (le classeur en a 2)"
    "image.png||jumelix-cli: $work/image.png : ce fichier n'est ni un tableau de texte ni un classeur : c'est une image PNG."
)
printf '\211PNG\r\n\032\n\0\0\0\rIHDR' >"$work/image.png"
for c in "${cases[@]}"; do
    IFS='|' read -r file options message <<<"$c"
    # shellcheck disable=SC2086 # the options are words
    run "$cli" show "$work/$file" $options -o "$work/kept.csv"
    expect "$file $options" 1 "$message"
    expect_bytes "$file $options leaves the output" "$work/kept.csv" 'ancien\r\n'
done

# Workbook outputs hold the result's own cells: a cell holding ";" stays one cell, a result of
# one field is not lost, leading zeros stay. Each workbook is read back by openpyxl as rows of
# cells joined by "|".
cells_of() { # workbook: its rows on standard output
    /usr/bin/python3 -c 'import sys, openpyxl
for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):
    print("|".join("" if v is None else str(v) for v in row))' "$1"
}
printf 'Nom\tVille\r\nDupont\tA;B\r\nMartin\t007\r\nDurand\tNice;Cimiez\r\n' >"$work/t1.txt"
printf 'Nom\tCode\r\nDupont\t0012\r\nMartin\tx\r\nBernard\t0\r\n' >"$work/t2.txt"
merge=("$cli" merge "$work/t1.txt" "$work/t2.txt" --key Nom=Nom)
outputs=(
    "merged: every field|${merge[*]} --merged $work/r.xlsx|Nom|Ville|Nom|Code\nDupont|A;B|Dupont|0012\nMartin|007|Martin|x\n"
    "merged: one field|${merge[*]} --add1 '' --add2 Code --merged $work/r.xlsx|Code\n0012\nx\n"
    "unmerged 1|${merge[*]} --unmerged1 $work/r.xlsx|Nom|Ville\nDurand|Nice;Cimiez\n"
    "unmerged 2|${merge[*]} --add2 Code --unmerged2 $work/r.xlsx --merged $work/m.csv|Nom|Code\nBernard|0\n"
    "merged with a report|${merge[*]} --merged $work/r.xlsx --report $work/report.txt|Nom|Ville|Nom|Code\nDupont|A;B|Dupont|0012\nMartin|007|Martin|x\n"
    "show|$cli show $work/t1.txt -o $work/r.xlsx|Nom|Ville\nDupont|A;B\nMartin|007\nDurand|Nice;Cimiez\n"
)
for c in "${outputs[@]}"; do
    IFS='|' read -r name command expected <<<"$c"
    expected=${c#"$name|$command|"}
    rm -f "$work/r.xlsx"
    eval "run $command"
    expect "$name" 0
    cells_of "$work/r.xlsx" >"$work/cells" 2>&1
    expect_bytes "$name: cells of the workbook" "$work/cells" "$expected"
done

finish "sheets cli: every case passed"
