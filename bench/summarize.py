#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the figures of bench/run-benchmarks.sh as a Markdown table, each against its bar.

usage: summarize.py DATA_DIR   (the folder holding the tables and results/)

Times are hyperfine means over the runs (wall clock); since the machine may be shared, the
ratio of CPU time (user + system) is shown beside the wall-clock ratio.
"""
import json
import os
import sys


def load(path):
    with open(path) as file:
        return json.load(file)


def by_name(path):
    return {r["command"]: r for r in load(path)["results"]}


def cpu(result):
    return result["user"] + result["system"]


def seconds(result):
    return f"{result['mean']:.2f} ± {result['stddev'] or 0:.2f} s (cpu {cpu(result):.2f} s)"


def verdict(ok):
    if ok is None:
        return "(figure only)"
    return "met" if ok else "MISSED"


def main(data):
    results = os.path.join(data, "results")
    rows = []

    def rss(name):
        with open(os.path.join(results, name + ".rss")) as file:
            return int(file.read().split()[-1]) * 1024

    def row(what, figure, ratio_wall, ratio_cpu, bar, ok):
        rows.append((what, figure, f"{ratio_wall:.2f}x", f"{ratio_cpu:.2f}x", bar, verdict(ok)))

    mib = 1024 * 1024
    big = os.path.getsize(os.path.join(data, "big.csv"))
    show = by_name(os.path.join(results, "show.json"))
    ratio = show["show"]["mean"] / show["cp"]["mean"]
    ratio_cpu = cpu(show["show"]) / cpu(show["cp"])
    row("show big.csv vs cp", f"{seconds(show['show'])} vs {seconds(show['cp'])}", ratio,
        ratio_cpu, "<= 4x", ratio <= 4)
    # show to a file copies the table line by line; to standard output it loads the table
    # whole, as the window does: that is the load's memory and the sort's peer.
    peak = rss("show")
    rows.append(("show (straight copy) peak RSS / file size",
                 f"{peak / mib:.0f} MiB / {big / mib:.0f} MiB", f"{peak / big:.2f}x", "", "",
                 verdict(None)))
    peak = rss("show-table")
    rows.append(("show through the table peak RSS / file size",
                 f"{peak / mib:.0f} MiB / {big / mib:.0f} MiB", f"{peak / big:.2f}x", "", "<= 2.5x",
                 verdict(peak / big <= 2.5)))
    ratio = show["show-sort"]["mean"] / show["show-table"]["mean"]
    ratio_cpu = cpu(show["show-sort"]) / cpu(show["show-table"])
    row("show --sort Nom vs show through the table",
        f"{seconds(show['show-sort'])} vs {seconds(show['show-table'])}", ratio, ratio_cpu, "",
        None)
    if "gnu-sort" in show:
        for name, locale in (("show-sort-c", "C"), ("show-sort", "fr_FR")):
            ratio = show[name]["mean"] / show["gnu-sort"]["mean"]
            ratio_cpu = cpu(show[name]) / cpu(show["gnu-sort"])
            row(f"show --sort Nom ({locale}) vs LC_ALL=C sort -t';' -k2,2",
                f"{seconds(show[name])} vs {seconds(show['gnu-sort'])}", ratio, ratio_cpu,
                "<= 1.2x", ratio <= 1.2)

    merge = by_name(os.path.join(results, "merge.json"))
    inputs = sum(os.path.getsize(os.path.join(data, t)) for t in ("t1.csv", "t2.csv"))
    for peer, bar in (("duckdb", 10), ("pandas", 15)):
        if peer not in merge:
            continue
        speedup = merge[peer]["mean"] / merge["jumelix"]["mean"]
        speedup_cpu = cpu(merge[peer]) / cpu(merge["jumelix"])
        row(f"merge: {peer} time / jumelix time",
            f"{seconds(merge['jumelix'])} vs {seconds(merge[peer])} "
            f"(peak {rss(peer) / mib:.0f} MiB)", speedup, speedup_cpu, f">= {bar}x",
            speedup >= bar)
    peak = rss("merge")
    rows.append(("merge peak RSS / inputs", f"{peak / mib:.0f} MiB / {inputs / mib:.0f} MiB",
                 f"{peak / inputs:.2f}x", "", "<= 2x", verdict(peak / inputs <= 2)))

    # Time per row of show and merge at each size: linear growth keeps it within 20 %.
    sizes = {1000000: (show["show"], merge["jumelix"])}
    for name in sorted(os.listdir(results)):
        if name.startswith("growth-") and name.endswith(".json"):
            grown = by_name(os.path.join(results, name))
            sizes[int(name[len("growth-"):-len(".json")])] = (grown["show"], grown["merge"])
    if len(sizes) > 1:
        for index, what in ((0, "show"), (1, "merge")):
            per_row = {n: sizes[n][index]["mean"] / n * 1e9 for n in sorted(sizes)}
            spread = max(per_row.values()) / min(per_row.values())
            rows.append((f"{what} ns/row at " + ", ".join(f"{n // 1000000}M" for n in per_row),
                         ", ".join(f"{v:.0f}" for v in per_row.values()), f"{spread:.2f}x", "",
                         "<= 1.2x", verdict(spread <= 1.2)))

    ent = by_name(os.path.join(results, "ent.json"))
    filtering = ent["filter"]["mean"] - ent["read"]["mean"]
    filtering_cpu = cpu(ent["filter"]) - cpu(ent["read"])
    rows.append(("ENT show: every pass vs --ent-cancel",
                 f"{seconds(ent['filter'])} vs {seconds(ent['read'])}",
                 f"{ent['filter']['mean'] / ent['read']['mean']:.2f}x",
                 f"{cpu(ent['filter']) / cpu(ent['read']):.2f}x",
                 "passes < reading",
                 f"passes add {filtering:+.2f} s (cpu {filtering_cpu:+.2f} s): "
                 + verdict(filtering < ent["read"]["mean"])))

    core_path = os.path.join(results, "core.json")
    core = load(core_path)["benchmarks"] if os.path.exists(core_path) else []
    times = {b["name"]: b for b in core if b.get("run_type", "iteration") == "iteration"}
    for size in ("250000", "500000", "1000000"):
        filt = times.get(f"BM_FilterEntTable/{size}")
        read = times.get(f"BM_ReadEntExport/{size}")
        if filt and read:
            rows.append((f"FilterEntTable vs reading, {int(size) // 1000}k rows",
                         f"{filt['real_time']:.0f} ms vs {read['real_time']:.0f} ms "
                         f"(cpu {filt['cpu_time']:.0f} ms vs {read['cpu_time']:.0f} ms; "
                         f"{filt['per_row'] * 1e9:.0f} vs {read['per_row'] * 1e9:.0f} ns/row)",
                         f"{filt['real_time'] / read['real_time']:.2f}x",
                         f"{filt['cpu_time'] / read['cpu_time']:.2f}x", "<= 0.5x, ns/row flat",
                         verdict(filt["cpu_time"] <= 0.5 * read["cpu_time"])))

    print("| Measure | Figures | Ratio (wall) | Ratio (cpu) | Bar | Verdict |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    if core:
        print()
        print("| Core benchmark | Time (wall) | Time (cpu) | Throughput (cpu) |")
        print("|---|---|---|---|")
        for b in core:
            unit = b.get("time_unit", "")
            if b.get("aggregate_name") == "BigO":
                print(f"| {b['name']} | {b['real_coefficient']:.4g} {unit} x N | "
                      f"{b['cpu_coefficient']:.4g} {unit} x N | O({b['big_o']}) fit |")
                continue
            if b.get("aggregate_name") == "RMS":
                print(f"| {b['name']} | {b['rms'] * 100:.0f} % | | fit error |")
                continue
            rate = []
            if "bytes_per_second" in b:
                rate.append(f"{b['bytes_per_second'] / mib:.0f} MiB/s")
            if "items_per_second" in b:
                rate.append(f"{b['items_per_second'] / 1e6:.2f} M items/s")
            if "per_row" in b:
                rate.append(f"{b['per_row'] * 1e9:.0f} ns/row")
            print(f"| {b['name']} | {b['real_time']:.1f} {unit} | {b['cpu_time']:.1f} {unit} | "
                  f"{', '.join(rate)} |")

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
