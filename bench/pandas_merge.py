#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The peer of `jumelix-cli merge` on Nom + Prénom: the same exact-key join done with pandas.

usage: pandas_merge.py TABLE1 TABLE2 MERGED UNMERGED1 UNMERGED2 [NAME1 FIRST1 NAME2 FIRST2]

Both tables are read as Windows-1252 text with ';' between fields and no quoting, every cell a
string; the name fields become comparison keys as Jumelix builds them with its default options
(special characters replaced, a-z upper-cased, spaces removed); one outer merge with an
indicator splits the rows into merged, table 1 only and table 2 only, each saved with to_csv.
"""
import csv
import sys

import pandas as pd

# The replacement table (è é ë -> e, à â -> a, ç -> c, ù -> u, ô -> o, î ï -> i, _ - " -> space),
# then a-z upper-cased (ASCII only: accented letters keep their case), then spaces removed.
# Each step maps one character to at most one, so the three compose into one translation.
REPLACED = {"è": "e", "é": "e", "ë": "e", "à": "a", "â": "a", "ç": "c", "ù": "u",
            "ô": "o", "î": "i", "ï": "i", "_": " ", "-": " ", '"': " "}


def ascii_upper(ch):
    return chr(ord(ch) - 0x20) if "a" <= ch <= "z" else ch


KEY_TABLE = {}
for letter in map(chr, range(0x61, 0x7B)):
    KEY_TABLE[ord(letter)] = ascii_upper(letter)
for source, target in REPLACED.items():
    KEY_TABLE[ord(source)] = ascii_upper(target)
for source, target in list(KEY_TABLE.items()):
    if target == " ":
        KEY_TABLE[source] = None
KEY_TABLE[ord(" ")] = None

READ = dict(sep=";", encoding="cp1252", quoting=csv.QUOTE_NONE, dtype=str,
            keep_default_na=False)
WRITE = dict(sep=";", encoding="cp1252", quoting=csv.QUOTE_NONE, index=False,
             lineterminator="\r\n")


def comparison_key(column):
    return column.str.translate(KEY_TABLE)


def main(argv):
    if len(argv) not in (6, 10):
        sys.exit(__doc__)
    table1_path, table2_path, merged_path, unmerged1_path, unmerged2_path = argv[1:6]
    name1, first1, name2, first2 = argv[6:10] if len(argv) == 10 else (
        "Nom", "Prénom", "NOM", "PRENOM")

    table1 = pd.read_csv(table1_path, **READ)
    table2 = pd.read_csv(table2_path, **READ)
    columns1 = list(table1.columns)
    columns2 = list(table2.columns)
    keys = ["_key_nom", "_key_prenom"]
    table1[keys[0]] = comparison_key(table1[name1])
    table1[keys[1]] = comparison_key(table1[first1])
    table2[keys[0]] = comparison_key(table2[name2])
    table2[keys[1]] = comparison_key(table2[first2])

    joined = table1.merge(table2, how="outer", on=keys, suffixes=("", " (2)"),
                          indicator=True)
    columns2_joined = [c if c not in columns1 else c + " (2)" for c in columns2]
    side = joined["_merge"]
    joined[side == "both"].to_csv(merged_path, columns=columns1 + columns2_joined, **WRITE)
    joined[side == "left_only"].to_csv(unmerged1_path, columns=columns1, **WRITE)
    joined[side == "right_only"].to_csv(unmerged2_path, columns=columns2_joined, **WRITE)


if __name__ == "__main__":
    main(sys.argv)
