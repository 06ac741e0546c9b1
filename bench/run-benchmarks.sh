#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures jumelix-cli against its peers on generated tables, side by side in one hyperfine run
# each, with peak memory from /usr/bin/time, then the core benchmarks; prints the figures.
#
# usage: bench/run-benchmarks.sh [BUILD_DIR [DATA_DIR]]
#   BUILD_DIR  a Release build with the benchmarks (default: build-bench beside this folder)
#   DATA_DIR   where the generated tables and results go (default: /tmp/jumelix-bench)
# environment: RUNS (default 5) runs of each quick command, MERGE_RUNS (default 3) of the
# merges, JUMELIX_LOCALE (default fr_FR.UTF-8) the user's locale for the sort,
# SKIP_CORE=1 to leave out the core benchmarks, GROWTH="2000000 5000000" to time show and merge
# on larger tables as well (generated once each).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)
data=${2:-/tmp/jumelix-bench}
runs=${RUNS:-5}
merge_runs=${MERGE_RUNS:-3}
locale=${JUMELIX_LOCALE:-fr_FR.UTF-8}
cli="env LC_ALL=$locale $build/jumelix-cli"
gen=$build/bench/jumelix-bench-gen
python=/usr/bin/python3 # Debian's, with python3-pandas

for tool in hyperfine /usr/bin/time "$python" "$gen" "$build/jumelix-cli" node npm iconv; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
# DuckDB, the analytical database the merge is measured against, comes with npm.
[[ -d $here/duckdb/node_modules/@duckdb/node-api ]] ||
    (cd "$here/duckdb" && npm install --no-audit --no-fund)
mkdir -p "$data/ENT-Identifiants" "$data/results"
cd "$data"

# Generated once; delete DATA_DIR to generate again.
[[ -s big.csv ]] || "$gen" people 999999 big.csv             # 1,000,000 lines with the header
[[ -s t1.csv && -s t2.csv ]] || "$gen" people 1000000 t1.csv t2.csv
ent=ENT-Identifiants/export-1M.csv
[[ -s $ent ]] || "$gen" ent 1000000 "$ent"
ls -l big.csv t1.csv t2.csv "$ent"

peak_kb() { # peak resident set size of one run, in KB
    /usr/bin/time -f %M -o results/time.txt "$@" >/dev/null 2>&1
    tail -1 results/time.txt
}

echo "== read and save, sort"
hyperfine --warmup 1 --runs "$runs" --export-json results/show.json \
    -n cp "cp big.csv out-cp.csv" \
    -n show "$cli show big.csv -o out-show.csv" \
    -n show-table "$cli show big.csv >out-table.csv" \
    -n show-sort "$cli show big.csv --sort Nom -o out-sort.csv" \
    -n show-sort-c "env LC_ALL=C $build/jumelix-cli show big.csv --sort Nom -o out-sort-c.csv" \
    -n gnu-sort "env LC_ALL=C sort -t';' -k2,2 big.csv -o out-gnu-sort.csv"
cmp big.csv out-show.csv # the table goes through unchanged
cmp big.csv out-table.csv
peak_kb $cli show big.csv -o out-show.csv >results/show.rss
peak_kb $cli show big.csv >results/show-table.rss # standard output: through the table
peak_kb $cli show big.csv --sort Nom -o out-sort.csv >results/show-sort.rss

echo "== merge on Nom + Prénom against DuckDB and pandas"
merge="$cli merge t1.csv t2.csv --key Nom=NOM --key Prénom=PRENOM \
--merged m.csv --unmerged1 u1.csv --unmerged2 u2.csv"
pandas="$python $here/pandas_merge.py t1.csv t2.csv pm.csv pu1.csv pu2.csv"
duckdb="node $here/duckdb/merge.mjs <(iconv -f cp1252 -t utf-8 t1.csv) \
<(iconv -f cp1252 -t utf-8 t2.csv) dm.csv du1.csv du2.csv"
hyperfine --shell bash --runs "$merge_runs" --export-json results/merge.json \
    -n jumelix "$merge" -n duckdb "$duckdb" -n pandas "$pandas"
peak_kb $merge >results/merge.rss
env JUMELIX_PHASES=1 $merge 2>results/merge-phases.txt
cat results/merge-phases.txt
peak_kb bash -c "$duckdb" >results/duckdb.rss
peak_kb $pandas >results/pandas.rss
wc -l m.csv u1.csv u2.csv dm.csv du1.csv du2.csv pm.csv pu1.csv pu2.csv

echo "== suggestions for the leftovers against the merge alone (the same run's peer)"
hyperfine --shell bash --runs "$merge_runs" --export-json results/suggestions.json \
    -n merge "$merge" -n suggestions "$merge --suggestions s.csv"
peak_kb $merge --suggestions s.csv >results/suggestions.rss
env JUMELIX_PHASES=1 $merge --suggestions s.csv 2>results/suggestions-phases.txt
cat results/suggestions-phases.txt

echo "== ENT export: every filter pass against reading alone"
hyperfine --warmup 1 --runs "$runs" --export-json results/ent.json \
    -n read "$cli show $ent --ent-cancel -o ent-read.csv" \
    -n filter "$cli show $ent --ent-profile tutors --ent-link-tutors yes \
--ent-connection already --ent-dedup yes -o ent-filtered.csv"
wc -l ent-read.csv ent-filtered.csv

for rows in ${GROWTH:-}; do
    echo "== growth: $rows rows"
    [[ -s big-$rows.csv ]] || "$gen" people $((rows - 1)) big-$rows.csv
    [[ -s t1-$rows.csv && -s t2-$rows.csv ]] || "$gen" people "$rows" t1-$rows.csv t2-$rows.csv
    hyperfine --warmup 1 --runs "$merge_runs" --export-json results/growth-$rows.json \
        -n cp "cp big-$rows.csv out-cp.csv" \
        -n show "$cli show big-$rows.csv -o out-show.csv" \
        -n merge "$cli merge t1-$rows.csv t2-$rows.csv --key Nom=NOM --key Prénom=PRENOM \
--merged m.csv --unmerged1 u1.csv --unmerged2 u2.csv"
done

if [[ ${SKIP_CORE:-0} != 1 ]]; then
    echo "== core benchmarks"
    env LC_ALL="$locale" "$build/bench/jumelix-bench" --benchmark_out=results/core.json \
        --benchmark_out_format=json --benchmark_counters_tabular=true
fi

"$python" "$here/summarize.py" "$data"
