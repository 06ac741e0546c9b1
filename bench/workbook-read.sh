#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Reading a 1M-row .xlsx against its peers in one hyperfine run: jumelix-cli reading the workbook,
# jumelix-cli reading the same table as its semicolon file, and pandas.read_excel (openpyxl).
# The workbook is benchmark table 1 written by jumelix-cli's own .xlsx writer (every cell text).
# Peak memory of each from /usr/bin/time; the ratios are printed at the end.
#
# usage: bench/workbook-read.sh [BUILD_DIR [DATA_DIR]]
#   BUILD_DIR  a Release build with jumelix-cli and bench/jumelix-bench-gen (default: build-bench)
#   DATA_DIR   where the tables and results go (default: /tmp/jumelix-bench)
# environment: RUNS (default 3) runs of each command; JUMELIX_LOCALE (default fr_FR.UTF-8).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)
data=${2:-/tmp/jumelix-bench}
runs=${RUNS:-3}
locale=${JUMELIX_LOCALE:-fr_FR.UTF-8}
cli="env LC_ALL=$locale $build/jumelix-cli"
gen=$build/bench/jumelix-bench-gen
python=/usr/bin/python3 # Debian's, with python3-pandas and python3-openpyxl

for tool in hyperfine /usr/bin/time "$python" "$gen" "$build/jumelix-cli"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
"$python" -c 'import pandas, openpyxl' || { echo "missing: pandas or openpyxl" >&2; exit 1; }
mkdir -p "$data/results"
cd "$data"

# Generated once; delete them to generate again.
[[ -s t1.csv && -s t2.csv ]] || "$gen" people 1000000 t1.csv t2.csv
[[ -s t1.xlsx ]] || $cli show t1.csv -o t1.xlsx
ls -l t1.csv t1.xlsx

# Both jumelix-cli commands load the whole table (standard output goes through the table, not
# the straight copy), so the two differ only by the reader.
$cli show t1.xlsx >out-xlsx.csv
$cli show t1.csv >out-csv.csv
cmp out-xlsx.csv out-csv.csv # the workbook holds the same table
pandas="$python -c \"import pandas; pandas.read_excel('t1.xlsx', engine='openpyxl', dtype=str)\""
hyperfine --runs "$runs" --export-json results/workbook-read.json \
    -n xlsx "$cli show t1.xlsx >out-xlsx.csv" \
    -n csv "$cli show t1.csv >out-csv.csv" \
    -n pandas "$pandas"

peak_kb() { # peak resident set size of one run, in KB
    /usr/bin/time -f %M -o results/time.txt bash -c "$1" >/dev/null 2>&1
    tail -1 results/time.txt
}
peak_kb "$cli show t1.xlsx >out-xlsx.csv" >results/workbook-xlsx.rss
peak_kb "$cli show t1.csv >out-csv.csv" >results/workbook-csv.rss
peak_kb "$pandas" >results/workbook-pandas.rss

"$python" - "$data/results" <<'PY'
import json, sys
folder = sys.argv[1]
runs = {r["command"]: r for r in json.load(open(f"{folder}/workbook-read.json"))["results"]}
rss = {name: int(open(f"{folder}/workbook-{name}.rss").read()) for name in ("xlsx", "csv", "pandas")}
xlsx, csv, pandas = (runs[n]["mean"] for n in ("xlsx", "csv", "pandas"))
cpu = {n: runs[n]["user"] + runs[n]["system"] for n in runs}
print("| figure | value | bar |")
print("|---|---|---|")
print(f"| pandas.read_excel / jumelix .xlsx (wall) | {pandas / xlsx:.1f}x | >= 10x |")
print(f"| jumelix .xlsx / jumelix .csv (wall) | {xlsx / csv:.1f}x | <= 4x |")
print(f"| jumelix .xlsx / jumelix .csv (CPU) | {cpu['xlsx'] / cpu['csv']:.1f}x | |")
print(f"| peak memory .xlsx - .csv | {(rss['xlsx'] - rss['csv']) / 1024:.0f} MB | <= 64 MB |")
print(f"| peak memory: .xlsx {rss['xlsx'] // 1024} MB, .csv {rss['csv'] // 1024} MB, "
      f"pandas {rss['pandas'] // 1024} MB | | |")
PY
