// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/LabelledPeople.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <string_view>

namespace {

// Surnames, the common ones first: they are drawn more often.
constexpr std::array<const char*, 120> kSurnames{
    "Martin",        "Bernard",   "Thomas",    "Petit",     "Robert",       "Richard",
    "Durand",        "Dubois",    "Moreau",    "Laurent",   "Simon",        "Michel",
    "Lefebvre",      "Leroy",     "Roux",      "David",     "Bertrand",     "Morel",
    "Fournier",      "Girard",    "Bonnet",    "Dupont",    "Lambert",      "Fontaine",
    "Rousseau",      "Vincent",   "Muller",    "Lefevre",   "Faure",        "Andre",
    "Mercier",       "Blanc",     "Guerin",    "Boyer",     "Garnier",      "Chevalier",
    "Francois",      "Legrand",   "Gauthier",  "Garcia",    "Perrin",       "Robin",
    "Clement",       "Morin",     "Nicolas",   "Henry",     "Roussel",      "Mathieu",
    "Gautier",       "Masson",    "Marchand",  "Duval",     "Denis",        "Dumont",
    "Marie",         "Lemaire",   "Noel",      "Meyer",     "Dufour",       "Meunier",
    "Brun",          "Blanchard", "Giraud",    "Joly",      "Riviere",      "Lucas",
    "Brunet",        "Gaillard",  "Barbier",   "Arnaud",    "Martinez",     "Gerard",
    "Roche",         "Renard",    "Schmitt",   "Roy",       "Leroux",       "Colin",
    "Vidal",         "Caron",     "Picard",    "Roger",     "Fabre",        "Aubert",
    "Lemoine",       "Renaud",    "Dumas",     "Lacroix",   "Olivier",      "Philippe",
    "Bourgeois",     "Pierre",    "Benoit",    "Rey",       "Leclerc",      "Payet",
    "Diallo",        "Traore",    "Nguyen",    "Benali",    "Haddad",       "Kowalski",
    "Wojciechowski", "Ferreira",  "Da Silva",  "Popescu",   "Ionescu",      "Yilmaz",
    "Boumediene",    "Kaddouri",  "Lindqvist", "Ouedraogo", "Rakotomalala", "Tchakounte",
    "D'Almeida",     "Le Gall",   "Van Damme", "Mbappe",    "Abdelkrim",    "Szymanski"};

// Order matters as in kSurnames: drawPerson draws with zipf, so early names come up more often,
// and writtenAgain draws only from the first 20 when it adds a second first name.
constexpr std::array<const char*, 96> kFirstNames{
    "Lucas",     "Emma",      "Louis",     "Jade",     "Gabriel",    "Louise",   "Arthur",
    "Alice",     "Jules",     "Chloe",     "Adam",     "Lina",       "Hugo",     "Rose",
    "Raphael",   "Anna",      "Nathan",    "Mila",     "Leo",        "Julia",    "Ethan",
    "Ambre",     "Paul",      "Lea",       "Noah",     "Agathe",     "Sacha",    "Juliette",
    "Tom",       "Ines",      "Maxime",    "Manon",    "Theo",       "Camille",  "Victor",
    "Sarah",     "Martin",    "Lena",      "Timeo",    "Zoe",        "Enzo",     "Eva",
    "Antoine",   "Clara",     "Clement",   "Margaux",  "Baptiste",   "Lucie",    "Valentin",
    "Romane",    "Alexandre", "Oceane",    "Nicolas",  "Pauline",    "Quentin",  "Elise",
    "Guillaume", "Justine",   "Florian",   "Celia",    "Mohamed",    "Ioana",    "Yasmine",
    "Amine",     "Fatoumata", "Moussa",    "Aicha",    "Karim",      "Leila",    "Youssef",
    "Mariam",    "Ibrahim",   "Andrei",    "Elena",    "Mihai",      "Natalia",  "Piotr",
    "Katarzyna", "Jean",      "Marie",     "Pierre",   "Anne",       "Michel",   "Sophie",
    "Philippe",  "Isabelle",  "Francois",  "Nathalie", "Christophe", "Sandrine", "Stephane",
    "Valerie",   "Laurent",   "Catherine", "Olivier",  "Sylvie"};

// Compound first names: a sister or a parent goes by the first part alone.
constexpr std::array<const char*, 12> kCompounds{
    "Marie-Anne",   "Jean-Baptiste", "Anne-Sophie", "Marie-Lou",   "Pierre-Louis", "Jean-Paul",
    "Marie-Claire", "Louis-Marie",   "Anne-Laure",  "Jean-Michel", "Marie-Eve",    "Paul-Henri"};

// One name written two ways, as a transliteration does.
constexpr std::array<std::pair<const char*, const char*>, 10> kTransliterations{{
    {"Mohamed", "Mohammed"},
    {"Ioana", "Yoana"},
    {"Youssef", "Yousef"},
    {"Aicha", "Aisha"},
    {"Mickael", "Mikael"},
    {"Ibrahim", "Ibrahima"},
    {"Mariam", "Maryam"},
    {"Yanis", "Ianis"},
    {"Katarzyna", "Katarzina"},
    {"Natalia", "Natalya"},
}};

// Twins' first names, one vowel apart.
constexpr std::array<std::pair<const char*, const char*>, 8> kTwinNames{{
    {"Mathis", "Mathias"},
    {"Adam", "Adem"},
    {"Lina", "Lena"},
    {"Nael", "Noel"},
    {"Timeo", "Timea"},
    {"Eva", "Ava"},
    {"Malo", "Milo"},
    {"Louna", "Luna"},
}};

// One person before being written into either table; a year of 0 means the date is left blank,
// both in the row and in the key.
struct Person {
    std::string surname;
    std::string first;
    int year = 0;
    int month = 1;
    int day = 1;
    // Pupils get a digit from 3 to 6 and a letter from A to E, such as "4C"; a parent made by the
    // confounder loop has it cleared.
    std::string group; // class, empty for staff
};

// Every random choice in the file goes through one seeded 64-bit Mersenne Twister, in call order,
// so the same shape always gives the same tables and any added or moved draw shifts every draw
// after it.
class Draw {
public:
    // The seed is multiplied and offset with unsigned wrap-around before seeding; seed 0 still
    // seeds with 17.
    explicit Draw(uint64_t seed) : rng_(seed * 0x9E3779B97F4A7C15ULL + 17) {}
    // Returns 0 to n-1; n must not be 0, since the modulo would then divide by zero.
    size_t below(size_t n) { return static_cast<size_t>(rng_() % n); }
    // below(100) gives 0 to 99, so chance(8) is true for 8 of those 100 values.
    bool chance(int percent) { return below(100) < static_cast<size_t>(percent); }
    /// Index drawn with weight 1 / (i + 4): the first names much more often than the last.
    size_t zipf(size_t n) {
        // Sum of all weights; for n = 3 it is 1/4 + 1/5 + 1/6, about 0.617.
        double total = 0;
        for (size_t i = 0; i < n; ++i) {
            total += 1.0 / static_cast<double>(i + 4);
        }
        // A point in [0, total), in steps of one millionth of total.
        double at = static_cast<double>(rng_() % 1000000) / 1000000.0 * total;
        // Walks down the weights until the point is used up: with n = 3 and at = 0.3, i = 0 leaves
        // 0.05, and i = 1 goes below zero, so 1 is returned. Over kSurnames, the first name weighs
        // 1/4 and the last 1/123, about 31 times less.
        for (size_t i = 0; i < n; ++i) {
            at -= 1.0 / static_cast<double>(i + 4);
            if (at <= 0) {
                return i;
            }
        }
        // Reached only if rounding leaves a tiny positive remainder after the last weight.
        return n - 1;
    }

private:
    std::mt19937_64 rng_;
};

// Only a to z change, by the ASCII offset of 32; any other byte, digits and hyphens included,
// passes through as it is.
std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return out;
}

// Draws in a fixed order: surname, compound chance, first name, year, month, day, then class.
// Pupils are born from 2008 to 2016, others from 1960 to 1994. Days stop at 28, so every month/day
// pair is a real date.
Person drawPerson(Draw& draw, bool pupil) {
    Person p;
    p.surname = kSurnames[draw.zipf(kSurnames.size())];
    // An 8 percent chance of a compound name, drawn evenly; otherwise a weighted pick from
    // kFirstNames.
    p.first = draw.chance(8) ? kCompounds[draw.below(kCompounds.size())]
                             : kFirstNames[draw.zipf(kFirstNames.size())];
    p.year =
        pupil ? 2008 + static_cast<int>(draw.below(9)) : 1960 + static_cast<int>(draw.below(35));
    p.month = 1 + static_cast<int>(draw.below(12));
    p.day = 1 + static_cast<int>(draw.below(28));
    if (pupil) {
        // For example below(4) = 1 and below(5) = 2 give "4C".
        p.group = std::to_string(3 + draw.below(4)) + static_cast<char>('A' + draw.below(5));
    }
    return p;
}

/// One slip in a word of five letters or more: a letter changed, dropped, doubled or two
/// neighbours exchanged.
std::string withSlip(Draw& draw, std::string word) {
    // Short words get "e" appended instead, such as "Roy" to "Roye", so they still differ.
    if (word.size() < 5) {
        return word + "e";
    }
    // at runs from 1 to size - 2, so the first letter never changes and at + 1 stays in range for
    // the swap; for "Martin" at is 1 to 4.
    const size_t at = 1 + draw.below(word.size() - 2);
    switch (draw.below(4)) {
    case 0: {
        const char c = static_cast<char>('a' + draw.below(26));
        // When the drawn letter equals the one there, the next letter is used (z wraps to a), so
        // the word always changes.
        word[at] = c == word[at] ? static_cast<char>(c == 'z' ? 'a' : c + 1) : c;
        break;
    }
    case 1:
        // For example "Martin" with at = 2 becomes "Matin".
        word.erase(at, 1);
        break;
    case 2:
        word.insert(at, 1, static_cast<char>('a' + draw.below(26)));
        break;
    default:
        // Exchanging two equal letters would change nothing, so one of them is dropped instead:
        // "Bonnet" with at = 2 becomes "Bonet".
        std::swap(word[at], word[at + 1]);
        if (word[at] == word[at + 1]) {
            word.erase(at, 1);
        }
        break;
    }
    return word;
}

// Gives "2010-03-07" in ISO form or "07/03/2010" otherwise; callers never pass a year of 0, as
// they write an empty cell for it.
std::string dateText(const Person& p, bool iso) {
    char text[16];
    if (iso) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
    } else {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", p.day, p.month, p.year);
    }
    return text;
}

/// The same person as table 2 holds it, changed the way the true pairs left over differ.
Person writtenAgain(Draw& draw, Person& original, bool& swapped) {
    // original is taken by reference because the transliteration case rewrites its first name too,
    // so table 1 holds one spelling and table 2 the other. swapped tells keyOf and add to exchange
    // the name columns on table 2.
    Person p = original;
    swapped = false;
    // Bands of 100: 0-29 surname slip, 30-51 first-name slip, 52-67 transliteration, 68-79
    // compound cut or extended, 80-89 name columns exchanged, 90-99 second surname added.
    const size_t kind = draw.below(100);
    if (kind < 30) {
        p.surname = withSlip(draw, p.surname);
    } else if (kind < 52) {
        p.first = withSlip(draw, p.first);
    } else if (kind < 68) {
        const auto& [one, other] = kTransliterations[draw.below(kTransliterations.size())];
        original.first = one;
        p.first = other;
    } else if (kind < 80) {
        // "Jean-Paul" becomes "Jean"; a plain name gains one of the 20 commonest first names, such
        // as "Emma" to "Emma Louis".
        const size_t dash = p.first.find('-');
        p.first = dash != std::string::npos ? p.first.substr(0, dash)
                                            : p.first + " " + kFirstNames[draw.below(20)];
    } else if (kind < 90) {
        swapped = true;
        // Three in ten exchanged rows also carry a surname slip.
        if (draw.chance(30)) {
            p.surname = withSlip(draw, p.surname);
        }
    } else {
        // A second surname from the 40 commonest, such as "Petit" to "Petit Durand".
        p.surname += std::string(" ") + kSurnames[draw.below(40)];
    }
    // Dates as they drift between two systems.
    const size_t slip = draw.below(100);
    // Day and month are exchanged only when the result is still a date and differs; a slip under 3
    // that fails this test falls through to the day shift below.
    if (slip < 3 && p.day <= 12 && p.day != p.month) {
        std::swap(p.day, p.month);
    } else if (slip < 5) {
        // Moves the day on by one, with 28 wrapping to 1: day 5 becomes 6.
        p.day = p.day % 28 + 1;
    } else if (slip < 7) {
        // Year 0 leaves this person's date cell empty on table 2.
        p.year = 0;
    }
    // One pupil in ten has the class's first digit written as 2, such as "5B" to "2B".
    if (!p.group.empty() && draw.chance(10)) {
        p.group = "2" + p.group.substr(1);
    }
    return p;
}

// Builds both tables' headers and rows, keeps the keys each side holds so leftOver can test new
// rows against them, and in finish shuffles and numbers everything into LabelledTables. Columns
// are row number, surname, first name, then the date and the class when present.
class TablesMade {
public:
    explicit TablesMade(const PopulationShape& shape) : shape_(shape) {
        std::vector<std::string> header1{"0", "Nom", "Pr\xE9nom"}; // Prénom
        std::vector<std::string> header2{"0", "NOM", "PRENOM"};
        // Both name columns are compared; the date joins them only for BirthDateColumn::Compared.
        out_.compared1 = {1, 2};
        out_.compared2 = {1, 2};
        if (shape.date != BirthDateColumn::Absent) {
            out_.date1 = 3;
            out_.date2 = 3;
            header1.emplace_back("N\xE9(e) le"); // Né(e) le
            header2.emplace_back("DATE NAISS");
            if (shape.date == BirthDateColumn::Compared) {
                out_.compared1.push_back(3);
                out_.compared2.push_back(3);
            }
        }
        if (shape.withClass) {
            // The class column comes after the date when there is one: index 4 with a date, 3
            // without.
            out_.class1 = static_cast<int>(header1.size());
            out_.class2 = static_cast<int>(header2.size());
            header1.emplace_back("Classe");
            header2.emplace_back("DIVISION");
        }
        // The header is row 0 of each side; rows1() and rows2() leave it out of the count, and
        // finish never shuffles it.
        rows1_.push_back(header1);
        rows2_.push_back(header2);
    }

    /// The text the exact merge matches a row on: letters upper-cased, blanks and hyphens out.
    [[nodiscard]] std::string keyOf(const Person& p, bool swapped) const {
        // Builds the key from letters alone: "Le Gall", "Jean-Paul", born 7 March 2010, with dates
        // compared, gives "LEGALL|JEANPAUL|07/03/2010". When swapped, the first name comes first,
        // as in table 2's exchanged columns. The date is always day/month/year here and empty for
        // year 0.
        const auto letters = [](std::string_view text) {
            std::string out;
            for (const char c : upperAscii(text)) {
                if (c != ' ' && c != '-') {
                    out.push_back(c);
                }
            }
            return out;
        };
        std::string key =
            letters(swapped ? p.first : p.surname) + "|" + letters(swapped ? p.surname : p.first);
        if (shape_.date == BirthDateColumn::Compared) {
            key += "|" + (p.year == 0 ? std::string() : dateText(p, false));
        }
        return key;
    }

    /// Whether rows of these keys would be left over by the exact merge: no row of the other
    /// table holds the same.
    [[nodiscard]] bool leftOver(const std::string& key1, const std::string& key2) const {
        // A key always holds "|", so it is never empty; passing "" for one side therefore tests
        // only the other key against the opposite table.
        return key1 != key2 && keys2_.count(key1) == 0 && keys1_.count(key2) == 0;
    }

    // Records the key on its own side, then builds the row with column 0 left blank for grid to
    // number. Table 2 holds upper-cased names, exchanged when swapped, and ISO dates only if
    // isoDates_ is set; table 1 always uses day/month/year.
    void add(const Person& p, bool side1, bool swapped = false) {
        (side1 ? keys1_ : keys2_).insert(keyOf(p, swapped));
        std::vector<std::string> row{""};
        if (side1) {
            row.push_back(p.surname);
            row.push_back(p.first);
        } else {
            const std::string surname = upperAscii(p.surname);
            const std::string first = upperAscii(p.first);
            row.push_back(swapped ? first : surname);
            row.push_back(swapped ? surname : first);
        }
        if (out_.date1 != 0) {
            row.push_back(p.year == 0 ? std::string() : dateText(p, !side1 && isoDates_));
        }
        if (shape_.withClass) {
            row.push_back(p.group);
        }
        (side1 ? rows1_ : rows2_).push_back(std::move(row));
    }

    /// The rows laid out in a shuffled order, numbered, the true pairs found again by tag.
    LabelledTables finish(Draw& draw, const std::vector<std::pair<size_t, size_t>>& pairs) {
        // Fisher-Yates over row indices 1 to n - 1, leaving the header alone; order1 is drawn
        // before order2 from the shared Draw.
        const auto shuffled = [&](std::vector<std::vector<std::string>>& rows) {
            std::vector<size_t> order(rows.size() - 1);
            for (size_t i = 0; i < order.size(); ++i) {
                order[i] = i + 1;
            }
            for (size_t i = order.size(); i > 1; --i) {
                std::swap(order[i - 1], order[draw.below(i)]);
            }
            return order;
        };
        const std::vector<size_t> order1 = shuffled(rows1_);
        const std::vector<size_t> order2 = shuffled(rows2_);
        // Maps a row's index at add time to its displayed row number; slot 0, the header, stays 0.
        std::vector<int> at1(rows1_.size());
        std::vector<int> at2(rows2_.size());
        out_.left = grid(rows1_, order1, at1);
        out_.right = grid(rows2_, order2, at2);
        // pairs hold indices at add time; they become displayed row numbers and are then sorted.
        for (const auto& [r1, r2] : pairs) {
            out_.truePairs.emplace_back(at1[r1], at2[r2]);
        }
        std::sort(out_.truePairs.begin(), out_.truePairs.end());
        // out_ is moved out, so finish belongs last.
        return std::move(out_);
    }

    [[nodiscard]] size_t rows1() const { return rows1_.size() - 1; }
    [[nodiscard]] size_t rows2() const { return rows2_.size() - 1; }
    void setIsoDates(bool iso) { isoDates_ = iso; }

private:
    // Row 0 is the header; source row order[i] is shown as row i + 1, numbered in column 0. With
    // order {3, 1, 2}, source row 3 becomes row 1 and at[3] = 1.
    static TableGrid grid(const std::vector<std::vector<std::string>>& rows,
                          const std::vector<size_t>& order, std::vector<int>& at) {
        TableGrid grid;
        grid.setColCount(static_cast<int>(rows[0].size()));
        grid.setRowCount(static_cast<int>(rows.size()));
        for (size_t c = 0; c < rows[0].size(); ++c) {
            grid.setCell(static_cast<int>(c), 0, rows[0][c]);
        }
        for (size_t i = 0; i < order.size(); ++i) {
            const auto r = static_cast<int>(i + 1);
            at[order[i]] = r;
            grid.setCell(0, r, std::to_string(r));
            for (size_t c = 1; c < rows[order[i]].size(); ++c) {
                grid.setCell(static_cast<int>(c), r, rows[order[i]][c]);
            }
        }
        return grid;
    }

    // A reference: the PopulationShape must outlive this object.
    const PopulationShape& shape_;
    LabelledTables out_;
    std::vector<std::vector<std::string>> rows1_;
    std::vector<std::vector<std::string>> rows2_;
    // Drawn once per population, so all of table 2 shares one date form.
    bool isoDates_ = false;
    // Keys of every row added on each side, read by leftOver.
    std::set<std::string> keys1_;
    std::set<std::string> keys2_;
};

} // namespace

// Adds true pairs, then unpaired singles, then confounders, then shuffles. The counts in shape are
// upper bounds: a candidate rejected by leftOver is dropped, not drawn again.
LabelledTables MakeLabelledPopulation(const PopulationShape& shape) {
    Draw draw(shape.seed);
    TablesMade made(shape);
    // Drawn before any person, so it is the first choice made from the seed.
    made.setIsoDates(draw.chance(50));
    std::vector<std::pair<size_t, size_t>> pairs;
    for (int i = 0; i < shape.truePairs; ++i) {
        // 85 in 100 people are pupils.
        Person p = drawPerson(draw, draw.chance(85));
        bool swapped = false;
        Person again = writtenAgain(draw, p, swapped);
        // A pair is kept only when the exact merge would leave both rows over, so every true pair
        // needs more than exact matching.
        if (!made.leftOver(made.keyOf(p, false), made.keyOf(again, swapped))) {
            continue;
        }
        made.add(p, true);
        made.add(again, false, swapped);
        // Right after both adds, the row counts equal the indices of the two new rows.
        pairs.emplace_back(made.rows1(), made.rows2());
    }
    for (int i = 0; i < shape.singles; ++i) {
        const Person one = drawPerson(draw, draw.chance(85));
        const Person other = drawPerson(draw, draw.chance(85));
        const std::string key1 = made.keyOf(one, false);
        const std::string key2 = made.keyOf(other, false);
        // Both singles must match no row on the other side and not each other; they join no true
        // pair.
        if (made.leftOver(key1, "") && made.leftOver("", key2) && key1 != key2) {
            made.add(one, true);
            made.add(other, false);
        }
    }
    for (int i = 0; i < shape.confounders; ++i) {
        // Each confounder starts as one pupil copied, same surname, date and class, then the two
        // are told apart below.
        Person one = drawPerson(draw, true);
        Person other = one;
        // Kinds cycle with i: six confounders give kinds 0, 1, 2, 3, 0, 1.
        switch (i % 4) {
        case 0: { // sisters: one goes by the first part of the other's compound name
            one.first = kCompounds[draw.below(kCompounds.size())];
            other.first = one.first.substr(0, one.first.find('-'));
            // The sister is born 2 to 5 years later.
            other.year = one.year + 2 + static_cast<int>(draw.below(4));
            break;
        }
        case 1: { // a pupil and a parent: the parent's name is the first part of the child's
            one.first = kCompounds[draw.below(kCompounds.size())];
            other.first = one.first.substr(0, one.first.find('-'));
            // The parent is born 28 to 39 years earlier: a pupil of 2010 gives 1971 to 1982.
            other.year = one.year - 28 - static_cast<int>(draw.below(12));
            other.group.clear();
            break;
        }
        case 2: { // twins: the same day, first names one vowel apart
            const auto& [a, b] = kTwinNames[draw.below(kTwinNames.size())];
            one.first = a;
            other.first = b;
            break;
        }
        default: // namesakes born another year, written with a slip when no date is compared
            // Born 1 to 3 years later, and put in a class from "3B" to "6B".
            other.year = one.year + 1 + static_cast<int>(draw.below(3));
            if (shape.date != BirthDateColumn::Compared) {
                other.first = withSlip(draw, other.first);
            }
            other.group = std::to_string(3 + draw.below(4)) + "B";
            break;
        }
        // Kept only when neither row matches the other table exactly; they are added unpaired, so
        // they count as non-matches.
        if (made.leftOver(made.keyOf(one, false), made.keyOf(other, false))) {
            made.add(one, true);
            made.add(other, false);
        }
    }
    // Shuffles both tables and returns them with the true pairs as displayed row numbers.
    return made.finish(draw, pairs);
}
