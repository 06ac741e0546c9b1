#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times a merge of the 1M x 1M benchmark tables with 100,000 remembered decisions against the
# same merge without them, side by side in one hyperfine run, and prints the ratio of their means
# (wall clock, then CPU time: user + system), and the same merge with a report only.
#
# usage: bench/decisions-bench.sh [BUILD_DIR [DATA_DIR]]
#   BUILD_DIR  a Release build with the benchmarks (default: build-bench beside this folder)
#   DATA_DIR   where the tables and the decisions go (default: /tmp/jumelix-bench)
# environment: MERGE_RUNS (default 5), DECISIONS (default 100000), JUMELIX_LOCALE (fr_FR.UTF-8).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)
data=${2:-/tmp/jumelix-bench}
runs=${MERGE_RUNS:-5}
count=${DECISIONS:-100000}
cli="env LC_ALL=${JUMELIX_LOCALE:-fr_FR.UTF-8} $build/jumelix-cli"
gen=$build/bench/jumelix-bench-gen
for tool in hyperfine python3 "$gen" "$build/jumelix-cli"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
mkdir -p "$data/results"
cd "$data"
[[ -s t1.csv && -s t2.csv ]] || "$gen" people 1000000 t1.csv t2.csv

merge="$cli merge t1.csv t2.csv --key Nom=NOM --key Prénom=PRENOM"
# The decisions pair the k-th leftover rows of each table: each names rows the merge finds again.
decisions=decisions-$count.csv
if [[ ! -s $decisions ]]; then
    $merge --unmerged1 left1.csv --unmerged2 left2.csv
    python3 "$here/make_decisions.py" left1.csv left2.csv "$count" "$decisions"
    # One run writes each pair once, as a file kept from term to term holds them.
    $merge --merged m.csv --decisions "$decisions"
fi
# Each timed run starts from the same file: a run may write it back. The report alone takes the
# same laid-out merge as the decisions: its time tells the layout's share from the decisions'.
hyperfine --shell bash --runs "$runs" --export-json results/decisions.json \
    --prepare "cp $decisions d.csv" \
    -n merge "$merge --merged m.csv --unmerged1 u1.csv --unmerged2 u2.csv" \
    -n decisions "$merge --merged dm.csv --unmerged1 du1.csv --unmerged2 du2.csv --decisions d.csv" \
    -n report "$merge --merged rm.csv --unmerged1 ru1.csv --unmerged2 ru2.csv --report r.txt"
python3 - results/decisions.json <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
plain = runs["merge"]
def cpu(r):
    return r["user"] + r["system"]
for name in ("decisions", "report"):
    other = runs[name]
    print(f"--{name} / merge: wall {other['mean'] / plain['mean']:.2f}, "
          f"cpu {cpu(other) / cpu(plain):.2f} "
          f"({other['mean']:.2f} s against {plain['mean']:.2f} s)")
PY
