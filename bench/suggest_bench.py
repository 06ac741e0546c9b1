#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Precision and recall of the suggestions for the rows an exact merge leaves over, measured on
labelled school populations, against three peer-style matchers on the same leftovers.

usage: suggest_bench.py CLI OUTDIR [--people N] [--seed S] [--no-date]

Writes OUTDIR/t1.csv and OUTDIR/t2.csv (Windows-1252, ';', CR LF): the pupils of a school as
two systems export them. Both tables carry a hidden true-person id ("Id"/"ID") and the kind of
difference the generator put between the two rows of a person ("Variante"/"VARIANTE"); neither
is compared. Then runs `CLI merge` on Nom + Prénom (+ the birth date unless --no-date) with
--suggestions, and reports, for each acceptance score, the precision and recall of the pairs
accepted best first and one-to-one, per kind of variant and overall, and the same figures for:
  - fingerprint: lower-case, accents stripped, punctuation dropped, tokens sorted, keys equal;
  - trigram: character-trigram Jaccard of the compared fields joined, at least 0.80;
  - jaro-winkler: Jaro-Winkler averaged over the compared fields, at least 0.90 (pairs blocked
    on the first letter of the surname, as record-linkage tools do).
Each peer accepts its pairs best first and one-to-one too. Recall counts the people present in
both unmerged tables; precision the accepted pairs that join one person.
"""
import argparse
import collections
import os
import random
import subprocess
import sys
import unicodedata

SURNAMES = [
    "Martin", "Bernard", "Thomas", "Petit", "Robert", "Richard", "Durand", "Dubois", "Moreau",
    "Laurent", "Simon", "Michel", "Lefèvre", "Leroy", "Roux", "David", "Bertrand", "Morel",
    "Fournier", "Girard", "Bonnet", "Dupont", "Lambert", "Fontaine", "Rousseau", "Vincent",
    "Muller", "Lefebvre", "Faure", "André", "Mercier", "Blanc", "Guérin", "Boyer", "Garnier",
    "Chevalier", "François", "Legrand", "Gauthier", "Garcia", "Perrin", "Robin", "Clément",
    "Morin", "Nicolas", "Henry", "Roussel", "Mathieu", "Gautier", "Masson", "Marchand", "Duval",
    "Denis", "Dumont", "Marie", "Lemaire", "Noël", "Meyer", "Dufour", "Meunier", "Brun",
    "Blanchard", "Giraud", "Joly", "Rivière", "Lucas", "Brunet", "Gaillard", "Barbier", "Arnaud",
    "Martinez", "Gérard", "Roche", "Renard", "Schmitt", "Roy", "Leroux", "Colin", "Vidal",
    "Caron", "Picard", "Roger", "Fabre", "Aubert", "Lemoine", "Renaud", "Dumas", "Lacroix",
    "Olivier", "Philippe", "Bourgeois", "Pierre", "Benoît", "Rey", "Leclerc", "Payet", "Rolland",
    "Leclercq", "Guillaume", "Lecomte", "Lopez", "Jean", "Dupuy", "Guillot", "Hubert", "Berger",
    "Carpentier", "Sánchez", "Dupuis", "Moulin", "Louis", "Deschamps", "Huet", "Vasseur",
    "Perez", "Boucher", "Fleury", "Royer", "Klein", "Jacquet", "Adam", "Paris", "Poirier",
    "Marty", "Aubry", "Guyot", "Carré", "Charles", "Renault", "Charpentier", "Ménard", "Maillard",
    "Baron", "Bertin", "Bailly", "Hervé", "Schneider", "Fernandez", "Le Gall", "Collet", "Léger",
    "Bouvier", "Julien", "Prévost", "Millet", "Perrot", "Daniel", "Le Roux", "Cousin", "Germain",
    "Breton", "Besson", "Langlois", "Rémy", "Le Goff", "Pelletier", "Lévêque", "Perrier",
    "Leblanc", "Barré", "Lebrun", "Marchal", "Weber", "Mallet", "Hamon", "Boulanger", "Jacob",
    "Monnier", "Michaud", "Rodriguez", "Guichard", "Gillet", "Étienne", "Grondin", "Poulain",
    "Tessier", "Chevallier", "Collin", "Chauvin", "Da Silva", "Bouchet", "Gay", "Lemaître",
    "Bénard", "Maréchal", "Humbert", "Reynaud", "Antoine", "Hoarau", "Perret", "Barthélemy",
    "Cordier", "Pichon", "Lejeune", "Gilbert", "Lamy", "Delaunay", "Pasquier", "Carlier",
    "Laporte", "D'Almeida", "D'Souza", "L'Hermitte", "D'Arco", "Lecœur", "Cœuret", "Benali",
    "Nguyen", "Diallo", "Traoré", "Haddad", "Ben Ahmed", "Öztürk", "Müller", "Dos Santos",
]
FIRST_NAMES = [
    "Léa", "Emma", "Chloé", "Inès", "Manon", "Jade", "Louise", "Camille", "Zoé", "Lola", "Lina",
    "Sarah", "Juliette", "Anaïs", "Élodie", "Clémence", "Maëlys", "Océane", "Lætitia", "Noémie",
    "Agathe", "Héloïse", "Margaux", "Pauline", "Justine", "Mathilde", "Capucine", "Salomé",
    "Romane", "Ambre", "Anaëlle", "Gaëlle", "Joséphine", "Béatrice", "Hélène", "Aurélie",
    "Marie-Hélène", "Anne-Sophie", "Marie-Claire", "Marie-Lou", "Lou-Anne", "Marie", "Anne",
    "Lucas", "Hugo", "Louis", "Gabriel", "Arthur", "Jules", "Raphaël", "Adam", "Noé", "Maël",
    "Théo", "Ethan", "Nathan", "Mathis", "Tom", "Léo", "Enzo", "Timéo", "Clément", "Antoine",
    "Mathieu", "Matthias", "Baptiste", "Maxime", "Alexandre", "Benoît", "Jérôme", "François",
    "Stéphane", "Grégoire", "Valentin", "Quentin", "Victor", "Émile", "Aurélien", "Loïc",
    "Jean-Baptiste", "Pierre-Louis", "Jean-Pierre", "Paul-Henri", "Jean", "Pierre", "Paul",
    "Mohamed", "Yanis", "Rayan", "Amine", "Karim", "Youssef", "Moussa", "Ibrahim", "Luís",
]
# Past the most frequent surnames, a long tail: a school's pupils rarely share Nom and Prénom.
# Drawn from the frequent list alone, most pupils of a 20,000-pupil population would have a
# namesake in their own table, and without a birth date no one could tell them apart.
FREQUENT_SHARE = 0.2
TAIL_STARTS = ["Ker", "Le Bi", "Bou", "Cha", "Del", "Gui", "Mar", "Mon", "Pel", "Ro", "Tho",
               "Vil", "Gar", "Bel", "Fer", "Lan", "Sal", "Tes", "Du", "Ga", "Lé", "Mé", "Bé",
               "Cou", "Fa"]
TAIL_MIDDLES = ["la", "ri", "no", "va", "ber", "mi", "ro", "che", "lo", "ta", "gué", "ne",
                "dé", "ca", "sa", "bo", "zi", "pa", "ma", "lau"]
TAIL_ENDS = ["n", "t", "rd", "ux", "l", "s", "z", "ville", "court", "mont", "ier", "ac", "ot",
             "in", "et", "ard", "aud", "eau", "oux", "ec", "ic", "ès", "on", "and", "ez", "y",
             "ol", "el", "ère", "er", "ou", "é", "as", "at", "is", "os", "us", "ain", "ent",
             "ert"]


def surname(rng):
    if rng.random() < FREQUENT_SHARE:
        return rng.choice(SURNAMES)
    return rng.choice(TAIL_STARTS) + rng.choice(TAIL_MIDDLES) + rng.choice(TAIL_ENDS)


# Decoys: names one letter from another (different people).
NEAR_NAMES = {"Mathis": "Mathias", "Louis": "Louise", "Léa": "Léo", "Jean": "Jeanne",
              "Noé": "Noa", "Lina": "Lena", "Tom": "Tim", "Emma": "Emmy", "Jules": "Julie",
              "Adam": "Adem", "Enzo": "Enza", "Maël": "Maëlle", "Karim": "Karima",
              "Clément": "Clémence", "Paul": "Pauline", "Anne": "Annie", "Marie": "Mario",
              "Martin": "Martine", "Robin": "Robine", "Morel": "Morelle", "Colin": "Coline"}
AZERTY_NEIGHBOURS = {
    "a": "zqs", "z": "aes", "e": "zrd", "r": "etf", "t": "ryg", "y": "tuh", "u": "yij",
    "i": "uok", "o": "ipl", "p": "om", "q": "asw", "s": "qdz", "d": "sfe", "f": "dgr",
    "g": "fht", "h": "gjy", "j": "hku", "k": "jli", "l": "kmo", "m": "lp", "w": "xq",
    "x": "wcs", "c": "xvd", "v": "cbf", "b": "vng", "n": "bh",
}

VARIANTS = ["accents", "faute de frappe", "prénom composé", "nom composé", "nom/prénom inversés",
            "apostrophe", "œ/æ", "lettre doublée"]
NOT_SAME = ["frère/sœur", "jumeau", "homonyme", "leurre"]


def strip_accents(text):
    text = text.replace("œ", "oe").replace("Œ", "OE").replace("æ", "ae").replace("Æ", "AE")
    return "".join(c for c in unicodedata.normalize("NFD", text)
                   if unicodedata.category(c) != "Mn")


def standard_form(text):
    """How the second system writes a name: upper case without accents, blanks for hyphens."""
    return strip_accents(text).upper().replace("-", " ")


def typo(rng, word):
    letters = [i for i, c in enumerate(word) if c.isalpha()]
    if len(letters) < 2:
        return word
    i = rng.choice(letters[1:])
    kind = rng.choice(["sub", "swap", "del", "ins"])
    low = strip_accents(word[i]).lower()
    if kind == "sub":
        new = rng.choice(AZERTY_NEIGHBOURS.get(low, "e"))
        return word[:i] + (new.upper() if word[i].isupper() else new) + word[i + 1:]
    if kind == "swap" and i + 1 < len(word) and word[i + 1].isalpha() and word[i] != word[i + 1]:
        return word[:i] + word[i + 1] + word[i] + word[i + 2:]
    if kind == "del":
        return word[:i] + word[i + 1:]
    new = rng.choice(AZERTY_NEIGHBOURS.get(low, "e"))
    return word[:i] + (new.upper() if word[i].isupper() else new) + word[i:]


def typo_in_one_field(rng, nom, prenom):
    # A slip is more likely in the longer field: one per keystroke.
    if rng.random() < len(nom) / (len(nom) + len(prenom)):
        return typo(rng, nom), prenom
    return nom, typo(rng, prenom)


def doubled(rng, word):
    for i in range(1, len(word)):
        if word[i] == word[i - 1] and word[i].isalpha():
            return word[:i] + word[i + 1:]
    consonants = [i for i, c in enumerate(word) if c.lower() in "lmnrst" and i > 0]
    if not consonants:
        return None
    i = rng.choice(consonants)
    return word[:i] + word[i] + word[i:]


def birth_date(rng):
    return (rng.randint(2008, 2015), rng.randint(1, 12), rng.randint(1, 28))


def fmt(date):
    return "%02d/%02d/%04d" % (date[2], date[1], date[0])


def generate(people, seed):
    rng = random.Random(seed)
    rows1, rows2 = [], []
    next_id = [0]

    def person(nom=None, prenom=None, date=None):
        next_id[0] += 1
        return {"id": next_id[0], "nom": nom or surname(rng),
                "prenom": prenom or rng.choice(FIRST_NAMES), "date": date or birth_date(rng)}

    def add1(p, kind):
        rows1.append((p["nom"], p["prenom"], fmt(p["date"]), rng.choice("3456") + rng.choice("ABCD"),
                      p["id"], kind))

    def add2(p, nom, prenom, kind):
        rows2.append((nom, prenom, fmt(p["date"]), "B%06d" % rng.randint(0, 999999), p["id"], kind))

    for _ in range(people):
        draw = rng.random()
        p = person()
        if draw < 0.80:
            # Both systems know the pupil; most rows differ only as the exact key allows.
            kind = "standard" if rng.random() < 0.80 else rng.choice(VARIANTS)
            nom, prenom = p["nom"], p["prenom"]
            if kind == "apostrophe":
                nom = rng.choice(["D'Almeida", "D'Souza", "L'Hermitte", "D'Arco", "D'Angelo"])
                p["nom"] = nom
            if kind == "œ/æ":
                if rng.random() < 0.5:
                    nom = p["nom"] = rng.choice(["Lecœur", "Cœuret", "Lœillet"])
                else:
                    prenom = p["prenom"] = rng.choice(["Lætitia", "Cœlia", "Chlœ"])
            add1(p, kind)
            nom2, prenom2 = standard_form(nom), standard_form(prenom)
            if kind == "accents":
                # The second system keeps the accents, in upper case.
                nom2, prenom2 = nom.upper(), prenom.upper()
                if nom2 == standard_form(nom) and prenom2 == standard_form(prenom):
                    prenom2 = rng.choice(["ÉLODIE", "HÉLÈNE", "JÉRÔME", "ÉMILE", "CLÉMENCE"])
                    rows1[-1] = (nom, prenom2.capitalize(),) + rows1[-1][2:]
            elif kind == "faute de frappe":
                nom2, prenom2 = typo_in_one_field(rng, nom2, prenom2)
            elif kind == "prénom composé":
                second = rng.choice(["Marie", "Louis", "Hélène", "Pierre", "Claire", "Sophie"])
                prenom2 = standard_form(prenom + "-" + second)
            elif kind == "nom composé":
                nom2 = standard_form(nom + "-" + rng.choice(SURNAMES))
            elif kind == "nom/prénom inversés":
                nom2, prenom2 = prenom2, nom2
            elif kind == "apostrophe":
                nom2 = standard_form(nom).replace("'", rng.choice(["", " "]))
            elif kind == "lettre doublée":
                changed = doubled(rng, prenom2) if rng.random() < 0.5 else None
                if changed:
                    prenom2 = changed
                else:
                    nom2 = doubled(rng, nom2) or nom2 + "E"
            add2(p, nom2, prenom2, kind)
        elif draw < 0.84:
            # Brother and sister: one known to each system only.
            sibling = person(nom=p["nom"])
            while sibling["prenom"] == p["prenom"]:
                sibling["prenom"] = rng.choice(FIRST_NAMES)
            add1(p, "frère/sœur")
            add2(sibling, standard_form(sibling["nom"]), standard_form(sibling["prenom"]),
                 "frère/sœur")
        elif draw < 0.86:
            twin = person(nom=p["nom"], date=p["date"])
            while twin["prenom"] == p["prenom"]:
                twin["prenom"] = rng.choice(FIRST_NAMES)
            add1(p, "jumeau")
            add2(twin, standard_form(twin["nom"]), standard_form(twin["prenom"]), "jumeau")
        elif draw < 0.89:
            other = person(nom=p["nom"], prenom=p["prenom"])
            while other["date"] == p["date"]:
                other["date"] = birth_date(rng)
            add1(p, "homonyme")
            add2(other, standard_form(other["nom"]), standard_form(other["prenom"]), "homonyme")
        elif draw < 0.92:
            first = rng.choice(list(NEAR_NAMES))
            p["prenom"] = first
            decoy = person(nom=p["nom"], prenom=NEAR_NAMES[first])
            add1(p, "leurre")
            add2(decoy, standard_form(decoy["nom"]), standard_form(decoy["prenom"]), "leurre")
        elif draw < 0.96:
            add1(p, "seul")
        else:
            add2(p, standard_form(p["nom"]), standard_form(p["prenom"]), "seul")
    rng.shuffle(rows1)
    rng.shuffle(rows2)
    return rows1, rows2


def write_table(path, header, rows):
    with open(path, "wb") as out:
        for row in [header] + rows:
            out.write((";".join(str(c) for c in row) + "\r\n").encode("cp1252"))


def read_table(path):
    with open(path, "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    return [line.split(";") for line in lines if line]


# ---- peers ------------------------------------------------------------------------------------

def fingerprint(fields):
    text = strip_accents(" ".join(fields)).lower()
    text = "".join(c if c.isalnum() or c.isspace() else "" for c in text)
    return " ".join(sorted(set(text.split())))


def trigrams(fields):
    text = " " + " ".join(fields).lower() + " "
    return {text[i:i + 3] for i in range(len(text) - 2)}


def jaro_winkler(a, b):
    if a == b:
        return 1.0
    if not a or not b:
        return 0.0
    reach = max(len(a), len(b)) // 2 - 1
    used_b = [False] * len(b)
    matches_a = []
    for i, c in enumerate(a):
        for j in range(max(0, i - reach), min(len(b), i + reach + 1)):
            if not used_b[j] and b[j] == c:
                used_b[j] = True
                matches_a.append(c)
                break
    m = len(matches_a)
    if m == 0:
        return 0.0
    matches_b = [b[j] for j in range(len(b)) if used_b[j]]
    transpositions = sum(x != y for x, y in zip(matches_a, matches_b)) / 2
    jaro = (m / len(a) + m / len(b) + (m - transpositions) / m) / 3
    prefix = 0
    for x, y in zip(a[:4], b[:4]):
        if x != y:
            break
        prefix += 1
    return jaro + prefix * 0.1 * (1 - jaro)


def peer_pairs(left, right, fields1, fields2):
    """Scored pairs (score, row1, row2) of each peer."""
    out = {"fingerprint": [], "trigram": [], "jaro-winkler": []}
    keys = collections.defaultdict(list)
    for r2, row in enumerate(right, 1):
        keys[fingerprint(row[i] for i in fields2)].append(r2)
    for r1, row in enumerate(left, 1):
        for r2 in keys.get(fingerprint(row[i] for i in fields1), []):
            out["fingerprint"].append((1.0, r1, r2))
    grams2 = [trigrams(row[i] for i in fields2) for row in right]
    holders = collections.defaultdict(list)
    for r2, grams in enumerate(grams2, 1):
        for g in grams:
            holders[g].append(r2)
    for r1, row in enumerate(left, 1):
        grams = trigrams(row[i] for i in fields1)
        shared = collections.Counter()
        for g in grams:
            shared.update(holders.get(g, ()))
        for r2, n in shared.items():
            jaccard = n / (len(grams) + len(grams2[r2 - 1]) - n)
            if jaccard >= 0.80:
                out["trigram"].append((jaccard, r1, r2))
    blocks = collections.defaultdict(list)
    for r2, row in enumerate(right, 1):
        blocks[row[fields2[0]][:1].lower()].append(r2)
    for r1, row in enumerate(left, 1):
        a = [row[i].lower() for i in fields1]
        for r2 in blocks.get(row[fields1[0]][:1].lower(), []):
            b = [right[r2 - 1][i].lower() for i in fields2]
            score = sum(jaro_winkler(x, y) for x, y in zip(a, b)) / len(a)
            if score >= 0.90:
                out["jaro-winkler"].append((score, r1, r2))
    return out


def one_to_one(scored):
    taken1, taken2, chosen = set(), set(), []
    for score, r1, r2 in sorted(scored, key=lambda t: (-t[0], t[1], t[2])):
        if r1 not in taken1 and r2 not in taken2:
            taken1.add(r1)
            taken2.add(r2)
            chosen.append((r1, r2))
    return chosen


def figures(chosen, left, right, id1, id2, kind1):
    ids_right = collections.Counter(row[id2] for row in right)
    kinds_true = collections.Counter(row[kind1] for row in left if ids_right[row[id1]])
    right_ids = {row[id2] for row in right}
    true_total = sum(1 for row in left if row[id1] in right_ids)
    per_kind = collections.defaultdict(lambda: [0, 0])  # accepted, correct (by table-1 kind)
    for r1, r2 in chosen:
        a, b = left[r1 - 1], right[r2 - 1]
        per_kind[a[kind1]][0] += 1
        per_kind[a[kind1]][1] += a[id1] == b[id2]
    accepted = sum(v[0] for v in per_kind.values())
    correct = sum(v[1] for v in per_kind.values())
    return accepted, correct, true_total, per_kind, kinds_true


def ratio(a, b):
    return a / b if b else float("nan")


def f1(p, r):
    return 2 * p * r / (p + r) if p + r else 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("outdir")
    parser.add_argument("--people", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--no-date", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    t1, t2 = (os.path.join(args.outdir, n) for n in ("t1.csv", "t2.csv"))
    rows1, rows2 = generate(args.people, args.seed)
    write_table(t1, ["Nom", "Prénom", "Né(e) le", "Classe", "Id", "Variante"], rows1)
    write_table(t2, ["NOM", "PRENOM", "NAISSANCE", "Badge", "ID", "VARIANTE"], rows2)
    u1, u2, s = (os.path.join(args.outdir, n) for n in ("u1.csv", "u2.csv", "s.csv"))
    keys = ["--key", "Nom=NOM", "--key", "Prénom=PRENOM"]
    if not args.no_date:
        keys += ["--key", "Né(e) le=NAISSANCE"]
    # The hidden person id and the kind of variant must not be compared: nothing else is either,
    # so that the date stands where the run puts it (compared, or in neither table).
    subprocess.run([args.cli, "merge", t1, t2, *keys, "--unmerged1", u1, "--unmerged2", u2,
                    "--suggestions", s, "--also-compare", "none"], check=True,
                   env=dict(os.environ, LC_ALL="fr_FR.UTF-8"))
    left, right = read_table(u1)[1:], read_table(u2)[1:]
    fields = [0, 1] if args.no_date else [0, 1, 2]
    # Score;Raison;Détail;Ligne1;Ligne2;...
    suggestions = [(int(r[0]), int(r[3]), int(r[4])) for r in read_table(s)[1:]]
    print("## Suggestions on %d people (seed %d, %s)\n" % (
        args.people, args.seed, "Nom + Prénom" if args.no_date else "Nom + Prénom + date"))
    print("Leftovers: %d rows of table 1, %d of table 2.\n" % (len(left), len(right)))
    print("| Acceptance | accepted | precision | recall | F1 |")
    print("|---|---|---|---|---|")
    by_score = {}
    for threshold in range(50, 101, 5):
        chosen = one_to_one([t for t in suggestions if t[0] >= threshold])
        accepted, correct, true_total, per_kind, kinds_true = figures(chosen, left, right, 4, 4, 5)
        p, r = ratio(correct, accepted), ratio(correct, true_total)
        by_score[threshold] = (p, r, per_kind, kinds_true)
        print("| %d | %d | %.2f %% | %.2f %% | %.4f |" % (threshold, accepted, 100 * p, 100 * r,
                                                        f1(p, r)))
    print("\n### Per kind of variant (recall / precision at each acceptance score; for the kinds\n"
          "that are different people, the pairs accepted wrongly)\n")
    kinds = ["standard"] + VARIANTS + NOT_SAME
    print("| Kind | true pairs | " + " | ".join(str(t) for t in range(50, 101, 10)) + " |")
    print("|---|---|" + "---|" * len(range(50, 101, 10)))
    for kind in kinds:
        cells = []
        for t in range(50, 101, 10):
            _, _, per_kind, kinds_true = by_score[t]
            acc, cor = per_kind.get(kind, (0, 0))
            if kind in NOT_SAME:
                # Different people: only wrongly accepted pairs can show here.
                cells.append("%d faux" % (acc - cor))
                continue
            rec = ratio(cor, kinds_true.get(kind, 0))
            cells.append("%s / %s" % ("-" if rec != rec else "%.1f %%" % (100 * rec),
                                      "-" if not acc else "%.1f %%" % (100 * cor / acc)))
        print("| %s | %d | %s |" % (kind, by_score[50][3].get(kind, 0), " | ".join(cells)))
    print("\n### Peers on the same leftovers\n")
    print("| Matcher | accepted | precision | recall | F1 |")
    print("|---|---|---|---|---|")
    for name, scored in peer_pairs(left, right, fields, fields).items():
        accepted, correct, true_total, _, _ = figures(one_to_one(scored), left, right, 4, 4, 5)
        p, r = ratio(correct, accepted), ratio(correct, true_total)
        print("| %s | %d | %.2f %% | %.2f %% | %.4f |" % (name, accepted, 100 * p, 100 * r,
                                                        f1(p, r)))


if __name__ == "__main__":
    sys.exit(main())
