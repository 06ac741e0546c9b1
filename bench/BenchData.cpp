// SPDX-License-Identifier: GPL-3.0-or-later
// The people of the generated tables: names drawn from French lists (real surnames, surnames
// built from two syllables, hyphenated surnames and first names), each Nom + Prénom key used
// once unless an ambiguity is wanted on purpose.
#include "bench/BenchData.h"

#include "merge/ComparisonKey.h"

#include <cstdio>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

/// Reproducible and fast; the standard distributions differ between library versions.
class Rng {
public:
    // Only the seed sets the state, so one seed always gives the same tables, on any machine and
    // with any standard library.
    explicit Rng(uint64_t seed) : state_(seed) {}
    // Each call adds a fixed constant to the state and scrambles the sum with three shift-xor and
    // multiply steps. All arithmetic wraps modulo 2^64.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // The remainder of a full 64-bit draw divided by n, from 0 to n-1. n must be above 0.
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
    // The top 53 bits times 2^-53 give a double in [0, 1), so chance(0.2) holds about one draw in
    // five. chance(0) never holds and chance(1) always does.
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
    // Draws an index with below over std::size of the array and returns a reference to that item,
    // so a string_view keeps pointing into the array.
    template <typename Items> const auto& pick(const Items& items) {
        return items[below(std::size(items))];
    }

private:
    uint64_t state_;
};

// Accented names are Windows-1252 bytes; a literal is split after an escape when the next
// letter could be read as one more hex digit.
constexpr std::string_view kSurnames[] = {
    "Martin",
    "Bernard",
    "Dubois",
    "Thomas",
    "Robert",
    "Richard",
    "Petit",
    "Durand",
    "Leroy",
    "Moreau",
    "Simon",
    "Laurent",
    "Michel",
    "Garcia",
    "David",
    "Bertrand",
    "Roux",
    "Vincent",
    "Fournier",
    "Morel",
    "Girard",
    "Andr\xE9",
    "Lef\xE8vre",
    "Mercier", // André Lefèvre
    "Dupont",
    "Lambert",
    "Bonnet",
    "Fran\xE7ois",
    "Martinez",
    "Legrand", // François
    "Garnier",
    "Faure",
    "Rousseau",
    "Blanc",
    "Gu\xE9rin",
    "Muller", // Guérin
    "Henry",
    "Roussel",
    "Nicolas",
    "Perrin",
    "Morin",
    "Mathieu",
    "Cl\xE9ment",
    "Gauthier",
    "Dumont",
    "Lopez",
    "Fontaine",
    "Chevalier", // Clément
    "Robin",
    "Masson",
    "Sanchez",
    "G\xE9rard",
    "Nguyen",
    "Boyer", // Gérard
    "Denis",
    "Lemaire",
    "Duval",
    "Joly",
    "Gautier",
    "Roger",
    "Roche",
    "Roy",
    "No\xEBl",
    "Meyer",
    "Lucas",
    "Meunier", // Noël
    "P\xE9rez",
    "Marchand",
    "Dufour",
    "Blanchard",
    "Barbier",
    "Brun", // Pérez
    "Dumas",
    "Brunet",
    "Schmitt",
    "Leroux",
    "Colin",
    "Fernandez",
    "Renard",
    "Arnaud",
    "Rolland",
    "Caron",
    "Aubert",
    "Giraud",
    "Leclerc",
    "Vidal",
    "Bourgeois",
    "Renaud",
    "Lemoine",
    "Picard",
    "Gaillard",
    "Lacroix",
    "Fabre",
    "Dupuis",
    "Olivier",
    "Rodriguez",
    "Da Silva",
    "Hubert",
    "Guillot",
    "Rivi\xE8re",
    "Le Gall",
    "Guillaume", // Rivière
    "Moulin",
    "Berger",
    "Lecomte",
    "M\xE9nard",
    "Fleury",
    "Deschamps", // Ménard
    "Carpentier",
    "Beno\xEEt",
    "Maillard",
    "Aubry",
    "Vasseur",
    "Le Roux", // Benoît
    "Renault",
    "Jacquet",
    "Pr\xE9vost",
    "Poirier",
    "Charpentier",
    "Royer", // Prévost
    "Huet",
    "Baron",
    "Dupuy",
    "Carr\xE9",
    "Breton",
    "R\xE9my", // Carré Rémy
    "Perrot",
    "Guyot",
    "Cousin",
    "Lema\xEEtre",
    "Th\xE9venin",
    "C\xF4t\xE9", // Lemaître Thévenin Côté
    "Ma\xEFs",
    "Lh\xF4te",
    "Gu\xE9"
    "ry",
    "D'Arcy", // Maïs Lhôte Guéry
};

// surname combines each head with one of the 40 tails below, and 40 heads by 40 tails make 1600
// pairs. For example, "Mont" + "ville" gives "Montville".
constexpr std::string_view kSyllableHeads[] = {
    "Beau", "Bel",    "Bon",    "Cham", "Char", "Chau",  "Cour",  "Font", "Grand", "Haut",
    "Lan",  "Mar",    "Mont",   "Neu",  "Pont", "Roche", "Saint", "Val",  "Ver",   "Vil",
    "Bois", "Cler",   "Des",    "Du",   "La",   "Le",    "Mal",   "Mau",  "Pel",   "Ros",
    "Sau",  "Tr\xE9", "Br\xE9", "Fro",  "Gri",  "Lo",    "Ba",    "Ma",   "Ro",    "Tho", // Tré Bré
};
constexpr std::string_view kSyllableTails[] = {
    "court",
    "ville",
    "mont",
    "val",
    "vi\xE8re",
    "bert",
    "champ",
    "fort", // vière
    "mard",
    "nier",
    "rat",
    "tel",
    "ot",
    "ard",
    "ier",
    "ais",
    "eau",
    "in",
    "and",
    "oux",
    "\xE8"
    "che",
    "et",
    "on",
    "ac", // èche
    "as",
    "y",
    "elle",
    "ault",
    "ain",
    "\xE8s",
    "anne",
    "issot", // ès
    "ignac",
    "aud",
    "ez",
    "ouin",
    "\xE9"
    "e",
    "ille",
    "ange",
    "ot\xE9", // ée oté
};

constexpr std::string_view kFirstNames[] = {
    "Jean",
    "Marie",
    "L\xE9"
    "a",
    "H\xE9l\xE8ne",
    "No\xE9", // Léa Hélène Noé
    "Chlo\xE9",
    "Zo\xE9",
    "Ma\xEBl",
    "Ga\xEBtan",
    "Ana\xEFs", // Chloé Zoé Maël Gaëtan Anaïs
    "Lo\xEF"
    "c",
    "Jo\xEBl",
    "J\xE9r\xF4me",
    "Fran\xE7oise",
    "In\xE8s", // Loïc Joël Jérôme Françoise Inès
    "Ma\xEBlys",
    "Cl\xE9mence",
    "Math\xE9o",
    "Timoth\xE9"
    "e",
    "L\xE9o", // Maëlys Clémence Mathéo Timothée Léo
    "Rapha\xEBl",
    "Ad\xE8le",
    "Agn\xE8s",
    "Beno\xEEt",
    "J\xE9r\xE9my", // Raphaël Adèle Agnès Benoît Jérémy
    "C\xE9"
    "dric",
    "C\xE9line",
    "Am\xE9lie",
    "Val\xE9rie",
    "St\xE9phane", // Cédric Céline Amélie Valérie Stéphane
    "S\xE9"
    "bastien",
    "Fr\xE9"
    "d\xE9ric",
    "Aur\xE9lien",
    "\xC9lodie",
    "\xC9ric", // Sébastien Frédéric Aurélien Élodie Éric
    "No\xE9mie",
    "H\xE9lo\xEFse",
    "Oc\xE9"
    "ane",
    "K\xE9vin",
    "Hugo", // Noémie Héloïse Océane Kévin
    "Lucas",
    "Louis",
    "Gabriel",
    "Arthur",
    "Jules",
    "Adam",
    "Nathan",
    "Tom",
    "Th\xE9o",
    "Paul", // Théo
    "Ethan",
    "Sacha",
    "Nolan",
    "Enzo",
    "Emma",
    "Jade",
    "Louise",
    "Alice",
    "Lina",
    "Rose",
    "Anna",
    "Mila",
    "Julia",
    "Ambre",
    "Lou",
    "L\xE9na",
    "Camille",
    "Sarah",
    "Manon",
    "Juliette", // Léna
    "Lucie",
    "Eva",
    "Charlotte",
    "Margaux",
    "Pauline",
    "Thomas",
    "Antoine",
    "Nicolas",
    "Pierre",
    "Julien",
    "Maxime",
    "Alexandre",
    "Quentin",
    "Romain",
    "Cl\xE9ment", // Clément
    "Florian",
    "Mathilde",
    "Laetitia",
    "Yanis",
    "Nina",
    "Axel",
    "Victor",
    "Martin",
    "Elsa",
    "Baptiste",
    "Lilou",
    "Capucine",
    "Apolline",
    "Ma\xEFwenn",
    "Gw\xE9nola", // Maïwenn Gwénola
};
// The part after the hyphen of a compound first name, which firstName adds one time in five.
constexpr std::string_view kSecondFirstNames[] = {
    "Marie",  "Pierre",   "Louis",       "Claire", "Anne", "Baptiste", "Luc", "H\xE9l\xE8ne",
    "Sophie", "Emmanuel", "Fran\xE7ois", "Rose",   "Lou",  "Paul", // Hélène François
};

// Table 1's address column puts a house number from 1 to 120 before one of these.
constexpr std::string_view kStreets[] = {
    "rue de la R\xE9publique",
    "avenue Jean Jaur\xE8s",
    "place de l'\xC9glise", // République Jaurès Église
    "impasse des Tilleuls",
    "boulevard Gambetta",
    "chemin du Moulin",
    "rue \xC9mile Zola",
    "all\xE9"
    "e des Ch\xE2taigniers",
    "rue Victor Hugo", // Émile Allée Châtaigniers
    "route de Lyon",
    "rue du 8 Mai 1945",
    "quai des Br\xFBl\xE9s", // Brûlés
    "rue Pasteur",
    "avenue de la Gare",
    "rue des \xC9"
    "coles",
    "cours Lafayette", // Écoles
};
// appendTable1Line chooses by index rather than picking at random: index 1 on half the lines,
// index 0 on 40 percent and index 2 on the last 10 percent.
constexpr std::string_view kRegimes[] = {"Externe", "Demi-pensionnaire", "Interne"};
constexpr std::string_view kTarifs[] = {
    "Quotient familial 1", "Quotient familial 2", "Quotient familial 3",
    "Quotient familial 4", "Quotient familial 5", "Tarif ext\xE9rieur",
    "Tarif personnel",     "Gratuit\xE9 bourse", // extérieur Gratuité
};

struct Person {
    std::string nom;
    std::string prenom;
    bool woman = false;
};

std::string surname(Rng& rng) {
    // Uses the same scaling as chance, drawn once so the three bands split one draw. Below 0.45 it
    // gives a listed surname (45 percent), below 0.85 a head and a tail (40 percent), and
    // otherwise two listed surnames joined by a hyphen (15 percent).
    const double draw = static_cast<double>(rng.next() >> 11) * 0x1.0p-53;
    if (draw < 0.45) {
        return std::string(rng.pick(kSurnames));
    }
    if (draw < 0.85) {
        return std::string(rng.pick(kSyllableHeads)) + std::string(rng.pick(kSyllableTails));
    }
    return std::string(rng.pick(kSurnames)) + "-" + std::string(rng.pick(kSurnames));
}

std::string firstName(Rng& rng) {
    // One time in five a hyphen and a second first name follow, so "Jean" may become "Jean-Marie".
    std::string name(rng.pick(kFirstNames));
    if (rng.chance(0.2)) {
        name += '-';
        name += rng.pick(kSecondFirstNames);
    }
    return name;
}

/// The key the merge compares with its default options, Nom in slot 1 and Prénom in slot 2.
std::string personKey(const Person& person) {
    const KeyOptions defaults;
    // The '\x01' between the two keys keeps "AB" + "C" apart from "A" + "BC", as long as neither
    // key holds that byte.
    return BuildComparisonKey(person.nom, 1, defaults) + '\x01' +
           BuildComparisonKey(person.prenom, 2, defaults);
}

/// People whose keys are all different.
std::vector<Person> distinctPeople(size_t count, Rng& rng) {
    std::vector<Person> people;
    people.reserve(count);
    std::unordered_set<std::string> keys;
    keys.reserve(count * 2);
    while (people.size() < count) {
        Person person{surname(rng), firstName(rng), rng.chance(0.5)};
        // A person whose key is already taken is dropped and drawn again, so no two people share
        // both Nom and Prénom keys. The draws go on until count people are kept.
        if (keys.insert(personKey(person)).second) {
            people.push_back(std::move(person));
        }
    }
    return people;
}

// Ways a second school system writes the same name; each keeps the comparison key.
enum class Spelling { AsIs, UpperNoAccents, Lower, Separators, Count };

std::string spelled(std::string_view text, Spelling spelling) {
    // Works on a copy. For example, Separators turns "Da Silva-Martin" into "Da-Silva_Martin "
    // with a trailing space, and Lower lowers only ASCII capitals, leaving accented bytes as they
    // are.
    std::string out(text);
    switch (spelling) {
    case Spelling::AsIs:
    case Spelling::Count:
        break;
    case Spelling::UpperNoAccents:
        for (char& c : out) {
            // Each byte goes through ReplacementOf first. A result from 'a' to 'z' is then raised
            // to its capital, and any other result is kept.
            const unsigned char plain = ReplacementOf(static_cast<unsigned char>(c));
            c = static_cast<char>(plain >= 'a' && plain <= 'z' ? plain - ('a' - 'A') : plain);
        }
        break;
    case Spelling::Lower:
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c + ('a' - 'A'));
            }
        }
        break;
    case Spelling::Separators:
        for (char& c : out) {
            if (c == '-') {
                c = '_';
            } else if (c == ' ') {
                c = '-';
            }
        }
        out += ' ';
        break;
    }
    return out;
}

void appendDigits(std::string& out, uint64_t value, int width) {
    // %0*llu pads with zeros to the width, so 7 with width 2 gives "07" and width 1 adds no
    // padding. 24 bytes hold any 64-bit value.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%0*llu", width, static_cast<unsigned long long>(value));
    out += buffer;
}

void appendDate(std::string& out, Rng& rng, int firstYear, int years) {
    // The day runs from 1 to 28, so every month is valid. The year runs from firstYear to
    // firstYear + years - 1, so (2010, 5) gives 2010 to 2014.
    appendDigits(out, 1 + rng.below(28), 2);
    out += '/';
    appendDigits(out, 1 + rng.below(12), 2);
    out += '/';
    appendDigits(out, static_cast<uint64_t>(firstYear) + rng.below(static_cast<size_t>(years)), 4);
}

void appendClasse(std::string& out, Rng& rng) {
    // A digit from 3 to 6 and a letter from A to F, for example "4C".
    out += static_cast<char>('3' + rng.below(4));
    out += static_cast<char>('A' + rng.below(6));
}

void appendTable1Line(std::string& out, const Person& person, Rng& rng) {
    // Eight fields in the order of table 1's header, each followed by ';' except the last, then a
    // CRLF line end.
    out += person.nom;
    out += ';';
    out += person.prenom;
    out += ';';
    appendClasse(out, rng);
    out += ';';
    appendDate(out, rng, 2010, 5);
    out += ';';
    out += kRegimes[rng.chance(0.5) ? 1 : (rng.chance(0.8) ? 0 : 2)];
    out += ';';
    // The Responsable field repeats the pupil's own Nom after "Mme " (60 percent) or "M. ".
    out += rng.chance(0.6) ? "Mme " : "M. ";
    out += person.nom;
    out += ';';
    appendDigits(out, 1 + rng.below(120), 1);
    out += ' ';
    out += rng.pick(kStreets);
    out += ';';
    // A mobile number of five two-digit groups, starting "06" on 70 percent of lines, for example
    // "06 12 03 45 67".
    out += rng.chance(0.7) ? "06 " : "07 ";
    for (int pair = 0; pair < 4; ++pair) {
        appendDigits(out, rng.below(100), 2);
        out += pair < 3 ? " " : "";
    }
    out += "\r\n";
}

void appendTable2Line(std::string& out, const Person& person, Spelling spelling, Rng& rng) {
    // Nom and Prénom are both written in the one spelling drawn for this entry. The four fields
    // after them follow table 2's header order.
    out += spelled(person.nom, spelling);
    out += ';';
    out += spelled(person.prenom, spelling);
    out += ";CB-";
    // A badge of "CB-" and eight digits. Badges are drawn independently, so two people may share
    // one.
    appendDigits(out, rng.below(100000000), 8);
    out += ';';
    // A balance with a comma decimal, from 0,00 to 59,99.
    appendDigits(out, rng.below(60), 1);
    out += ',';
    appendDigits(out, rng.below(100), 2);
    out += ';';
    out += rng.pick(kTarifs);
    out += ';';
    appendDate(out, rng, 2023, 2);
    out += "\r\n";
}

Spelling randomSpelling(Rng& rng) {
    // below(Count) gives 0 to 3, so Count itself is never drawn and each of the four spellings has
    // equal odds.
    return static_cast<Spelling>(rng.below(static_cast<size_t>(Spelling::Count)));
}

} // namespace

MergeTablesText GenerateMergeTables(size_t rows, uint64_t seed) {
    Rng rng(seed);
    // For rows = 1000: 800 shared people, 30 of them listed twice in table 2 and 170 in table 2
    // only. Each table gets 1000 lines, and 1170 distinct people are drawn.
    const size_t shared = rows * 8 / 10;
    const size_t ambiguous = rows * 3 / 100;
    const size_t table2Only = rows - shared - ambiguous;
    // People 0 to rows-1 fill table 1 in order, and people from rows up belong to table 2 alone.
    // Table 1 rows from shared to rows-1 have no partner in table 2.
    std::vector<Person> people = distinctPeople(rows + table2Only, rng);

    MergeTablesText text;
    // Capacity is reserved up front to spare reallocations while the text grows. Lines longer than
    // these sizes only cost a regrowth.
    text.table1.reserve(rows * 104);
    text.table2.reserve(rows * 72);
    // Nom;Prénom;Classe;Né(e) le;Régime;Responsable;Adresse;Téléphone
    text.table1 +=
        "Nom;Pr\xE9nom;Classe;N\xE9(e) le;R\xE9gime;Responsable;Adresse;T\xE9l\xE9phone\r\n";
    // NOM;PRENOM;Badge;Solde €;Tarif;Inscrit le
    text.table2 += "NOM;PRENOM;Badge;Solde \x80;Tarif;Inscrit le\r\n";

    for (size_t i = 0; i < rows; ++i) {
        appendTable1Line(text.table1, people[i], rng);
    }

    // Table 2 in its own order: people 0..shared-1 of table 1, the first `ambiguous` of them
    // twice, then the people of table 2 only.
    struct Entry {
        uint32_t person;
        Spelling spelling;
    };
    std::vector<Entry> entries;
    entries.reserve(rows);
    for (size_t i = 0; i < shared; ++i) {
        entries.push_back({static_cast<uint32_t>(i), randomSpelling(rng)});
    }
    for (size_t i = 0; i < ambiguous; ++i) {
        entries.push_back({static_cast<uint32_t>(i), randomSpelling(rng)});
    }
    for (size_t i = 0; i < table2Only; ++i) {
        entries.push_back({static_cast<uint32_t>(rows + i), randomSpelling(rng)});
    }
    // A Fisher–Yates shuffle with the same generator, so table 2's order is still fixed by the
    // seed. The two copies of an ambiguous person land at random places.
    for (size_t i = entries.size(); i > 1; --i) {
        std::swap(entries[i - 1], entries[rng.below(i)]);
    }
    for (const Entry& entry : entries) {
        // The badge, balance, tarif and date are drawn only now, in the shuffled order.
        appendTable2Line(text.table2, people[entry.person], entry.spelling, rng);
    }
    return text;
}

namespace {

// Writes the export's lines into out, drawing from rng. target is the line count that duplicates
// must not push past, and nextUid numbers every account made.
struct EntWriter {
    std::string& out;
    Rng& rng;
    size_t target;
    uint64_t nextUid = 0;
    size_t lines = 0;

    std::string newUid() {
        // UIDs are two letters then five digits: n = 0 gives "AA00000", n = 100000 gives "AB00000"
        // and n = 2600000 gives "BA00000". Past 67,600,000 they start over.
        const uint64_t n = nextUid++;
        std::string uid;
        uid += static_cast<char>('A' + (n / 100000 / 26) % 26);
        uid += static_cast<char>('A' + (n / 100000) % 26);
        appendDigits(uid, n % 100000, 5);
        return uid;
    }

    static std::string login(const std::string& first, const std::string& last) {
        // Takes each part's comparison key with default options and keeps only A to Z, lowered,
        // then joins the parts with '.'. Keys JEAN and MARTIN give "jean.martin".
        std::string text;
        for (const std::string* part : {&first, &last}) {
            for (const char c : BuildComparisonKey(*part, 1, KeyOptions{})) {
                if (c >= 'A' && c <= 'Z') {
                    text += static_cast<char>(c + ('a' - 'A'));
                }
            }
            text += '.';
        }
        // Drops the '.' after the last part. When neither key gives a letter, the login is a
        // single '.'.
        text.pop_back();
        return text;
    }

    void line(std::string_view uid, std::string_view profile, const std::string& first,
              const std::string& last, std::string_view classe, bool used,
              std::string_view tutor1 = {}, std::string_view tutor2 = {},
              bool withBirthDate = false) {
        const size_t start = out.size();
        out += "0693456X;";
        out += uid;
        out += ';';
        out += login(first, last);
        out += ';';
        out += profile;
        out += ';';
        out += first;
        out += ';';
        out += last;
        out += ';';
        out += classe;
        out += ';';
        if (used) {
            // A used account shows eight '>' in place of a password. An unused one gets eight
            // characters drawn from the 31 of the string below.
            out += ">>>>>>>>";
        } else {
            for (int k = 0; k < 8; ++k) {
                out += "abcdefghjkmnpqrstuvwxyz23456789"[rng.below(31)];
            }
        }
        out += ';';
        // Pupils have no mail address of their own in the export.
        if (!withBirthDate) {
            out += login(first, last);
            out += "@ac-lyon.fr";
        }
        out += ';';
        out += tutor1;
        out += ';';
        out += tutor2;
        out += ';';
        if (withBirthDate) {
            appendDate(out, rng, 2006, 12);
        }
        out += "\r\n";
        ++lines;
        // A few accounts come out of the export twice.
        if (lines < target && rng.chance(0.003)) {
            // The copy includes the CRLF. Since lines is still below target at this point, a
            // duplicate never pushes the count past target.
            const std::string again = out.substr(start);
            out += again;
            ++lines;
        }
    }
};

} // namespace

std::string GenerateEntExport(size_t rows, uint64_t seed) {
    // Every call to line is made while fewer than rows lines exist, and a duplicate only fills a
    // free place. The export therefore has exactly rows lines under its header.
    Rng rng(seed);
    std::string out;
    out.reserve(rows * 112);
    // Etablissement;UID;Login;Profil;Prénom;Nom;Classe;Mot de passe;Mail;UID tuteur 1;
    // UID tuteur 2;Date de naissance
    out += "Etablissement;UID;Login;Profil;Pr\xE9nom;Nom;Classe;Mot de passe;Mail;UID tuteur 1;"
           "UID tuteur 2;Date de naissance\r\n";
    EntWriter writer{out, rng, rows};

    // Staff accounts come first, about 6 percent of the lines. Two thirds of them are teachers,
    // and none has a class.
    const size_t staff = rows * 6 / 100;
    while (writer.lines < staff) {
        const bool teacher = rng.chance(0.66);
        writer.line(writer.newUid(), teacher ? "Enseignant" : "Personnel", firstName(rng),
                    surname(rng), "", rng.chance(0.8));
    }
    std::string tutor1;
    std::string tutor2;
    std::string tutorName1;
    std::string tutorName2;
    std::string familyName;
    while (writer.lines < rows) {
        // A brother or sister: the same tutors, so their UIDs come again.
        const bool sibling = !tutor1.empty() && rng.chance(0.15);
        // A new family: its name and tutor UIDs last until the next pupil who is not a sibling.
        // About one time in three it has a single tutor.
        if (!sibling) {
            familyName = surname(rng);
            tutor1 = writer.newUid();
            tutorName1 = firstName(rng);
            const bool twoTutors = rng.chance(0.65);
            tutor2 = twoTutors ? writer.newUid() : std::string();
            tutorName2 = twoTutors ? firstName(rng) : std::string();
        }
        std::string classe;
        appendClasse(classe, rng);
        // Now and then a pupil lists a tutor whose account is not the one exported below it.
        const std::string listed2 = rng.chance(0.02) ? writer.newUid() : tutor2;
        writer.line(writer.newUid(), "Eleve", firstName(rng), familyName, classe, rng.chance(0.7),
                    tutor1, listed2, true);
        // Each pupil's tutors follow the pupil, so a sibling's tutors are written again under the
        // same UIDs. The checks keep the total at rows.
        if (writer.lines < rows) {
            writer.line(tutor1, "Tuteur", tutorName1, familyName, "", rng.chance(0.5));
        }
        if (!tutor2.empty() && writer.lines < rows) {
            writer.line(tutor2, "Tuteur", tutorName2, familyName, "", rng.chance(0.5));
        }
    }
    return out;
}
