#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Real workbooks read back: a generated table is made into .xlsx, .ods and .xls by LibreOffice and
# into .xlsx by openpyxl; each workbook read by jumelix-cli must give, byte for byte, the table
# read from the CSV that LibreOffice itself exports from it (French options, cells as shown).
# Then a workbook written by jumelix-cli is read back by openpyxl and by LibreOffice.
# Usage: convert.sh JUMELIX_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=fr_FR.UTF-8 HOME="$work" # LibreOffice keeps its profile under HOME
python=/usr/bin/python3
fail=0

# Accents, euro, leading zeros, dates, decimals, booleans, empty cells inside and at the end,
# 2,000 rows.
"$python" - "$work/table.csv" <<'PY'
import sys
with open(sys.argv[1], "w", encoding="utf-8", newline="") as out:
    out.write("Nom;Prénom;Code;Né le;Moyenne;Inscrit;Remarque;Fin\r\n")
    for i in range(1, 2001):
        note = "" if i % 3 else "à revoir €"
        fin = "x" if i % 7 == 0 else ""
        out.write(f"Élève{i};Zoë{i % 13};{i:05d};{1 + i % 28:02d}/{1 + i % 12:02d}/20{10 + i % 9};"
                  f"{i % 20},{i % 4 * 25:02d};{'VRAI' if i % 2 else 'FAUX'};{note};{fin}\r\n")
PY

# LibreOffice: separator ;, quote ", UTF-8, from line 1, French locale; the export shows cells as
# shown.
import_csv='CSV Text - txt - csv (StarCalc):59,34,76,1,,1036'
export_csv='csv:Text - txt - csv (StarCalc):59,34,76,1,,1036,false,true,true'
soffice() { command soffice --headless --norestore "$@" > /dev/null 2>&1; }

mkdir "$work/lo" "$work/py"
for format in xlsx ods xls; do
  soffice --infilter="$import_csv" --convert-to "$format" --outdir "$work/lo" "$work/table.csv"
done
"$python" - "$work/table.csv" "$work/py/table.xlsx" <<'PY'
import sys, datetime, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    for n, line in enumerate(f.read().split("\r\n")[:-1]):
        cells = line.split(";")
        if n:
            d, m, y = map(int, cells[3].split("/"))
            cells[3] = datetime.date(y, m, d)
            cells[4] = float(cells[4].replace(",", "."))
            cells[5] = cells[5] == "VRAI"
            cells = [None if c == "" else c for c in cells]
        ws.append(cells)
    for row in ws.iter_rows(min_row=2, min_col=4, max_col=4):
        row[0].number_format = "dd/mm/yyyy"
wb.save(sys.argv[2])
PY

compare() { # workbook: its grid against the one of the CSV LibreOffice exports from it
  local book=$1 name
  name=$(basename "$book")
  mkdir -p "$work/csv-$name"
  soffice --convert-to "$export_csv" --outdir "$work/csv-$name" "$book"
  "$cli" show "$book" -o "$work/from-book.csv" 2> "$work/err" || { echo "FAIL $book: $(cat "$work/err")"; fail=1; return; }
  "$cli" show "$work/csv-$name/"*.csv --encoding utf-8 -o "$work/from-csv.csv" 2> /dev/null
  if [[ $book == *.xls ]]; then
    # FreeXL gives neither boolean cells nor the dates' own formats (every date comes as
    # dd/mm/yyyy): the .xls comparison leaves those two columns out until a reader of them lands.
    for side in from-book from-csv; do
      cut -d';' -f1-3,5,7- "$work/$side.csv" > "$work/$side.cut" && mv "$work/$side.cut" "$work/$side.csv"
    done
  fi
  if cmp -s "$work/from-book.csv" "$work/from-csv.csv"; then
    echo "ok $book"
  else
    echo "FAIL $book differs from the CSV LibreOffice exports:"
    diff <(iconv -f cp1252 -t utf-8 "$work/from-csv.csv") <(iconv -f cp1252 -t utf-8 "$work/from-book.csv") | head -5 || true
    fail=1
  fi
}
for book in "$work"/lo/table.xlsx "$work"/lo/table.ods "$work"/lo/table.xls "$work"/py/table.xlsx; do
  compare "$book"
done

# The workbook written gives back the grid's exact texts, to openpyxl and to LibreOffice.
"$cli" show "$work/table.csv" --encoding utf-8 -o "$work/expected.csv"
"$cli" show "$work/table.csv" --encoding utf-8 -o "$work/written.xlsx"
"$python" - "$work/written.xlsx" "$work/by-openpyxl.csv" <<'PY'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
with open(sys.argv[2], "w", encoding="cp1252", newline="") as out:
    for row in ws.iter_rows(values_only=True):
        assert all(v is None or isinstance(v, str) for v in row), row
        out.write(";".join("" if v is None else v for v in row) + "\r\n")
PY
if cmp -s "$work/expected.csv" "$work/by-openpyxl.csv"; then echo "ok written, openpyxl"; else echo "FAIL written workbook read by openpyxl"; fail=1; fi
mkdir "$work/back"
soffice --convert-to "$export_csv" --outdir "$work/back" "$work/written.xlsx"
"$cli" show "$work/back/written.csv" --encoding utf-8 -o "$work/by-lo.csv"
if cmp -s "$work/expected.csv" "$work/by-lo.csv"; then echo "ok written, LibreOffice"; else echo "FAIL written workbook read by LibreOffice"; fail=1; fi
exit "$fail"
