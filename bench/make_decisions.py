#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a decisions file of N remembered decisions about the rows an exact merge left over.

usage: make_decisions.py UNMERGED1 UNMERGED2 N OUT [--refused PERCENT]

UNMERGED1 and UNMERGED2 are the unmerged results of `jumelix-cli merge t1.csv t2.csv --key
Nom=NOM --key Prénom=PRENOM` (Windows-1252, ';', CR LF, a header line). The k-th data row of
each is paired with the k-th of the other, so that every decision names rows the next merge of
the same tables finds again; PERCENT of them (default 10) are refusals, the rest pairs made by
hand. A third of the pairs come twice in the file (the later replaces the earlier), as a file
kept over several terms does.
"""
import sys

FIELDS = 4
IDENTIFIERS = 2
COMPARED = [("Nom", "NOM"), ("Prénom", "PRENOM")]


def rows(path, wanted):
    with open(path, encoding="cp1252", newline="") as source:
        header = source.readline().rstrip("\r\n").split(";")
        columns = [header.index(name) for name in wanted]
        for line in source:
            cells = line.rstrip("\r\n").split(";")
            yield [cells[c] for c in columns]


def cell(text):
    if any(c in text for c in ';"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def main():
    args = sys.argv[1:]
    refused = 10
    if "--refused" in args:
        at = args.index("--refused")
        refused = int(args[at + 1])
        del args[at:at + 2]
    if len(args) != 4:
        sys.exit(__doc__)
    unmerged1, unmerged2, count, out = args[0], args[1], int(args[2]), args[3]
    header = ["Décision", "Manière", "Date"]
    for k in range(1, FIELDS + 1):
        header += [f"Table 1 champ {k}", f"Table 1 valeur {k}", f"Table 2 champ {k}",
                   f"Table 2 valeur {k}"]
    for k in range(1, IDENTIFIERS + 1):
        header += [f"Table 1 identifiant {k}", f"Table 1 valeur identifiant {k}",
                   f"Table 2 identifiant {k}", f"Table 2 valeur identifiant {k}"]
    pairs = []
    left1 = rows(unmerged1, [a for a, _ in COMPARED])
    left2 = rows(unmerged2, [b for _, b in COMPARED])
    for n, (row1, row2) in enumerate(zip(left1, left2)):
        if n == count:
            break
        pairs.append((row1, row2))
    if len(pairs) < count:
        sys.exit(f"only {len(pairs)} pairs of leftover rows")
    lines = []
    for n, (row1, row2) in enumerate(pairs):
        verdict = "personnes différentes" if n % 100 < refused else "même personne"
        how = "proposition refusée" if n % 100 < refused else "à la main"
        cells = [verdict, how, "2025-09-03T10:15:00"]
        for k in range(FIELDS):
            if k < len(COMPARED):
                cells += [COMPARED[k][0], row1[k], COMPARED[k][1], row2[k]]
            else:
                cells += ["", "", "", ""]
        cells += [""] * (4 * IDENTIFIERS)
        lines.append(";".join(cell(c) for c in cells))
    # Earlier decisions on a third of the pairs, taken again later in the file.
    earlier = [line.replace("2025-09-03T10:15:00", "2024-09-02T09:00:00")
               for line in lines[::3]]
    with open(out, "w", encoding="utf-8-sig", newline="") as sink:
        sink.write("Décisions de Jumelix;version;1\r\n")
        sink.write(";".join(header) + "\r\n")
        for line in earlier + lines:
            sink.write(line + "\r\n")


if __name__ == "__main__":
    main()
