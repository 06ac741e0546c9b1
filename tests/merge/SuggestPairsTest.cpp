// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/SuggestPairs.h"
#include "merge/AcceptSuggestions.h"
#include "merge/ManualMerge.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Header row of table 1. Cell 0 is "0" because column 0 holds the row numbers that withHeader
// writes. The three field names sit in columns 1 to 3, which are the columns the request compares.
const std::vector<std::string> kHeader1{"0", "Nom", "Pr\xE9nom", "N\xE9(e) le"}; // Prénom, Né(e)
const std::vector<std::string> kHeader2{"0", "NOM", "PRENOM", "NAISSANCE"};

/// Unmerged tables holding these (Nom, Prénom, date) rows, compared on all three fields.
struct Leftovers {
    // Table 1's leftovers. Grid row r is people1[r - 1], so a suggestion's row1 indexes people1
    // from 1.
    TableGrid left;
    TableGrid right;
    // Compares columns 1, 2 and 3 on both sides, with the fourth slot at 0. Tests change minScore,
    // perRow, threads or the field slots on this member before calling suggest, and suggest reads
    // it at call time.
    SuggestRequest request{{1, 2, 3, 0}, {1, 2, 3, 0}, 0, 3};

    // Both grids are built from the same header-plus-numbered-rows layout, so row numbers in
    // suggestions line up with positions in the given Rows.
    Leftovers(const Rows& people1, const Rows& people2) {
        left = GridOf(withHeader(kHeader1, people1));
        right = GridOf(withHeader(kHeader2, people2));
    }
    // Prepends the header and numbers each person from 1. For example, people {{"A", "B", ""}}
    // becomes {header, {"1", "A", "B", ""}}.
    static Rows withHeader(const std::vector<std::string>& header, const Rows& people) {
        Rows rows{header};
        for (size_t i = 0; i < people.size(); ++i) {
            rows.push_back({std::to_string(i + 1)});
            // The row number goes first, then the person's cells are appended, so field k of a
            // person lands in column k + 1.
            rows.back().insert(rows.back().end(), people[i].begin(), people[i].end());
        }
        return rows;
    }
    // Reads the request as it stands now, so edits made to it after construction are honoured.
    [[nodiscard]] std::vector<SuggestedPair> suggest() const {
        return SuggestPairs(left, right, request);
    }
};

// One pair under test. With a single row per side, the only pair that can be suggested is (1, 1).
struct VariantCase {
    const char* what;
    std::vector<std::string> person1;
    std::vector<std::string> person2;
    // Half-open bounds. A case with below 50 also passes when nothing is suggested, because a
    // missing suggestion scores 0.
    int atLeast; // the pair's score lies in [atLeast, below)
    int below;
    // An empty string skips the reason check. Otherwise the reason must contain these words as a
    // substring.
    const char* reason; // words the reason holds
};

class NameVariants : public testing::TestWithParam<VariantCase> {};

// Takes the front suggestion's score, or 0 if there is none. So "at most" cases pass whether the
// pair is listed low or left out, and "at least" cases fail if the pair is dropped.
TEST_P(NameVariants, ScoreAndReasonFollowWhatTheNamesDo) {
    const VariantCase& c = GetParam();
    const Leftovers leftovers({c.person1}, {c.person2});
    const auto suggestions = leftovers.suggest();
    const int score = suggestions.empty() ? 0 : suggestions.front().score;
    EXPECT_GE(score, c.atLeast) << c.what;
    EXPECT_LT(score, c.below) << c.what;
    // A reason can only be checked on an existing suggestion, so its absence is a hard failure
    // here rather than a confusing find on an empty list.
    if (c.reason[0] != '\0') {
        ASSERT_FALSE(suggestions.empty()) << c.what;
        EXPECT_NE(suggestions.front().reason.find(c.reason), std::string::npos)
            << c.what << ": " << suggestions.front().reason;
    }
}

// Accepted means kDefaultAcceptScore (95) or more, the score the window ticks at the start.
const VariantCase kVariants[] = {
    {"upper-case accents",
     {"Durand", "\xC9lodie", ""},
     {"DURAND", "ELODIE", ""},
     95,
     101,
     "accents"}, // Élodie
    {"accents both cases",
     {"LEF\xC8VRE", "H\xC9L\xC8NE", ""},
     {"Lef\xE8vre", "H\xE9l\xE8ne", ""},
     95,
     101,
     "accents"}, // LEFÈVRE HÉLÈNE / Lefèvre Hélène
    {"ligature",
     {"C\x9C"
      "ur",
      "Marie", ""},
     {"COEUR", "MARIE", ""},
     95,
     101,
     "accents"}, // Cœur
    {"apostrophe",
     {"D'Almeida", "Lu\xEDs", ""},
     {"D ALMEIDA", "LUIS", ""},
     90,
     101,
     "apostrophe"}, // Luís
    {"doubled letter",
     {"Benali", "Mohamed", ""},
     {"BENALI", "MOHAMMED", ""},
     90,
     101,
     "lettre doubl\xE9"
     "e"},
    // Surnames one letter apart are as often two families: listed, not accepted, unless the
    // date agrees.
    {"one slip in a long name",
     {"Fournier", "Mathieu", ""},
     {"FOURNEIR", "MATHIEU", ""},
     80,
     90,
     "1 faute de frappe"},
    {"one slip in a long name and the date",
     {"Fournier", "Mathieu", "05/06/2012"},
     {"FOURNEIR", "MATHIEU", "05/06/2012"},
     90,
     101,
     "1 faute de frappe"},
    {"fields swapped",
     {"Jean", "Dupont", ""},
     {"DUPONT", "JEAN", ""},
     90,
     101,
     "nom et pr\xE9nom invers\xE9s"},
    {"compound first name and date",
     {"Lef\xE8vre", "Marie", "25/06/2012"},
     {"LEFEVRE", "MARIE HELENE", "2012-06-25"},
     90,
     101,
     "pr\xE9nom compos\xE9"},
    // A sister, or a parent, may go by the first part of a compound first name: without a date
    // to tell them apart, listed but never accepted.
    {"compound first name, the only candidate, no date",
     {"Lef\xE8vre", "Marie", ""},
     {"LEFEVRE", "MARIE HELENE", ""},
     50,
     kDefaultAcceptScore,
     "pr\xE9nom compos\xE9"},
    {"double surname and date",
     {"Dupont", "Paul", "5/6/12"},
     {"DUPONT MARTIN", "PAUL", "05/06/2012"},
     90,
     101,
     "nom compos\xE9"},
    {"date agreeing across forms",
     {"Dupond", "Paul", "05/06/2012"},
     {"DUPONT", "PAUL", "2012-06-05"},
     90,
     101,
     "date identique"},
    {"a vowel more makes another first name",
     {"Dupont", "Mathis", ""},
     {"DUPONT", "MATHIAS", ""},
     50,
     90,
     "1 faute de frappe"},
    {"a vowel changed, and the date agrees",
     {"Dupont", "Lina", "05/06/2012"},
     {"DUPONT", "LENA", "05/06/2012"},
     50,
     90,
     "date identique"},
    {"a consonant slipped in a long first name",
     {"Dupont", "Mathis", ""},
     {"DUPONT", "MATHIZ", ""},
     80,
     90,
     "1 faute de frappe"},
    {"sibling", {"Dupont", "Jean", ""}, {"DUPONT", "PAUL", ""}, 0, 50, ""},
    {"twin", {"Dupont", "Jean", "05/06/2012"}, {"DUPONT", "PAUL", "05/06/2012"}, 0, 50, ""},
    // A date one digit off or with day and month exchanged is a slip as often as another person
    // born close by: with the names identical it is listed high for a check, never accepted.
    {"identical names born a day apart",
     {"\xC9tienne", "Paul", "05/06/2012"},
     {"ETIENNE", "PAUL", "06/06/2012"},
     80,
     kDefaultAcceptScore,
     "date proche"},
    {"identical names, day and month exchanged",
     {"\xC9tienne", "Paul", "05/06/2012"},
     {"ETIENNE", "PAUL", "06/05/2012"},
     80,
     kDefaultAcceptScore,
     "date proche"},
    {"a slipped name born a day apart",
     {"Fournier", "Mathieu", "05/06/2012"},
     {"FOURNEIR", "MATHIEU", "06/06/2012"},
     0,
     50,
     "date proche"},
    {"identical names born another year",
     {"\xC9tienne", "Paul", "05/06/2012"},
     {"ETIENNE", "PAUL", "05/06/2013"},
     0,
     50,
     "date diff\xE9rente"},
    {"one letter off a short name",
     {"Martin",
      "L\xE9"
      "a",
      ""},
     {"MARTIN", "LEO", ""},
     0,
     50,
     ""},
    {"feminine of a first name", {"Bernard", "Louis", ""}, {"BERNARD", "LOUISE", ""}, 0, 50, ""},
    {"another family", {"Moreau", "Chlo\xE9", ""}, {"PETIT", "ZOE", ""}, 0, 1, ""},
    {"empty first name", {"Lambert", "", ""}, {"LAMBERT", "THEO", ""}, 0, 90, ""},
    {"unreadable dates compared as text",
     {"Roux", "In\xE8s", "31/02/2010"},
     {"ROUX", "INES", "31/02/2010"},
     90,
     101,
     "accents"},
    {"a date against a name",
     {"Roux", "In\xE8s", "12/03/2014"},
     {"ROUX", "INES", "Externe"},
     0,
     50,
     ""},
};

// Runs ScoreAndReasonFollowWhatTheNamesDo once for each entry of kVariants.
INSTANTIATE_TEST_SUITE_P(Suggestions, NameVariants, testing::ValuesIn(kVariants));

// Rows of several people per side. Only the pair of each side's first row is scored, with the
// other rows acting as rivals.
struct ClearPairCase {
    const char* what;
    Rows people1;
    Rows people2;
    // The check below compares against kDefaultAcceptScore, not a literal.
    bool accepted; // whether the pair of the first rows reaches 90
};

// A compound name against its shorter form is accepted only when the birth date agrees and
// nothing else left over could be the same person: sisters named Anne and Anne-Sophie, a parent
// and a child, or two families sharing a first surname, would otherwise be merged.
TEST(SuggestPairs, ACompoundNameIsAcceptedOnlyWithTheDateAndNoCloseRival) {
    // Only the first two cases expect acceptance. Each later case adds one thing that keeps the
    // compound pair below the acceptance score: no date, a rival on either side, a duplicate row,
    // a slip, an empty field or a differing date.
    const ClearPairCase cases[] = {
        {"compound first name and the date, no rival",
         {{"Lef\xE8vre", "Marie", "25/06/2012"}, {"Roux", "Paul", ""}},
         {{"LEFEVRE", "MARIE HELENE", "2012-06-25"}, {"GIRARD", "PAUL", ""}},
         true},
        {"double surname and the date, no rival",
         {{"Dupont", "Paul", "05/06/2012"}},
         {{"DUPONT MARTIN", "PAUL", "05/06/2012"}},
         true},
        {"compound first name, no rival, no date",
         {{"Lef\xE8vre", "Marie", ""}, {"Roux", "Paul", ""}},
         {{"LEFEVRE", "MARIE HELENE", ""}, {"GIRARD", "PAUL", ""}},
         false},
        {"double surname, no rival, no date",
         {{"Dupont", "Paul", ""}},
         {{"DUPONT MARTIN", "PAUL", ""}},
         false},
        {"double surname and swapped fields, no date",
         {{"Paul", "Dupont", ""}},
         {{"DUPONT MARTIN", "PAUL", ""}},
         false},
        {"compound first name and the date, an equally good rival",
         {{"Lef\xE8vre", "Marie", "25/06/2012"}},
         {{"LEFEVRE", "MARIE HELENE", "25/06/2012"}, {"LEFEVRE", "MARIE CLAIRE", "25/06/2012"}},
         false},
        {"an equally good rival in table 2",
         {{"Lef\xE8vre", "Marie", ""}},
         {{"LEFEVRE", "MARIE HELENE", ""}, {"LEFEVRE", "MARIE CLAIRE", ""}},
         false},
        {"a rival in table 1 for the same row of table 2",
         {{"Lef\xE8vre", "Marie", ""}, {"Lef\xE8vre", "H\xE9l\xE8ne", ""}}, // Hélène
         {{"LEFEVRE", "MARIE HELENE", ""}},
         false},
        {"a weaker rival still within reach",
         {{"Lef\xE8vre", "Marie", ""}},
         {{"LEFEVRE", "MARIE HELENE", ""}, {"LEFEVRE", "MARIO", ""}},
         false},
        {"the same row twice in table 1",
         {{"Lef\xE8vre", "Marie", ""}, {"Lef\xE8vre", "Marie", ""}},
         {{"LEFEVRE", "MARIE HELENE", ""}},
         false},
        {"a compound name and a slip",
         {{"Lef\xE8vre", "Marie", ""}},
         {{"LEFEBVRE", "MARIE HELENE", ""}},
         false},
        {"a compound name and an empty field",
         {{"Dupont", "", ""}},
         {{"DUPONT MARTIN", "PAUL", ""}},
         false},
        {"a compound name and a differing date",
         {{"Dupont", "Paul", "05/06/2012"}},
         {{"DUPONT MARTIN", "PAUL", "06/06/2012"}},
         false},
    };
    // Only pair (1, 1) is read. If it is absent its score stays 0, which counts as not accepted.
    for (const auto& c : cases) {
        const Leftovers leftovers(c.people1, c.people2);
        int score = 0;
        for (const auto& s : leftovers.suggest()) {
            if (s.row1 == 1 && s.row2 == 1) {
                score = s.score;
            }
        }
        // The test compares the acceptance outcome, not the exact score. The score is printed to
        // help diagnose a failure.
        EXPECT_EQ(score >= kDefaultAcceptScore, c.accepted) << c.what << ": " << score;
    }
    // Asked only for the pairs worth accepting, the rivals below that still count.
    Leftovers high({{"Lef\xE8vre", "Marie", ""}},
                   {{"LEFEVRE", "MARIE HELENE", ""}, {"LEFEVRE", "MARIO", ""}});
    // With the minimum at the acceptance score, the MARIO row is not listed itself. Yet pair (1,
    // 1) also disappears, so rivals still lower a pair's score even when they are filtered out of
    // the list.
    high.request.minScore = kDefaultAcceptScore;
    EXPECT_TRUE(high.suggest().empty());
}

// Table 1's Girard row has four Girard candidates plus GIRARD PAUL. perRow 2 keeps only its best
// two. Bonnet has one candidate above 50.
TEST(SuggestPairs, ListsBestFirstAtMostThePerRowLimitAboveTheMinimum) {
    Leftovers leftovers({{"Girard", "Zo\xE9", ""}, {"Bonnet", "Fran\xE7ois", ""}},
                        {{"GIRARD", "ZOE", ""},
                         {"GIRARD", "ZOEE", ""},
                         {"BONNET", "FRANCOIS", ""},
                         {"GIRRARD", "ZOE", ""},
                         {"GIRAR", "ZOE", ""},
                         {"GIRARD", "PAUL", ""}});
    // Pairs scoring under 50 are not listed.
    leftovers.request.minScore = 50;
    leftovers.request.perRow = 2;
    // The list is grouped by row1 in ascending order, best score first within a row.
    const auto suggestions = leftovers.suggest();
    // The count is 2 for row 1 (cut by perRow) plus 1 for row 2. This also shows that no other
    // table 2 row reaches 50 for Bonnet François.
    ASSERT_EQ(suggestions.size(), 3U);
    EXPECT_EQ(suggestions[0].row1, 1);
    EXPECT_EQ(suggestions[0].row2, 1);
    EXPECT_EQ(suggestions[1].row1, 1);
    EXPECT_EQ(suggestions[1].row2, 2); // two doubled letters tie: the upper row first
    EXPECT_GE(suggestions[0].score, suggestions[1].score);
    // Row 3 of table 2 is BONNET FRANCOIS. It survives even though row 1 already used up its two
    // slots, because the limit applies per table 1 row.
    EXPECT_EQ(suggestions[2].row1, 2);
    EXPECT_EQ(suggestions[2].row2, 3);
}

// Both candidate rows are written identically, so nothing in the data can tell them apart.
TEST(SuggestPairs, TwoEqualCandidatesAreNeitherAcceptedButBothListed) {
    // The exact merge left Martin Léa unmerged because two rows of table 2 fit; the suggestions
    // do not decide in its place.
    const Leftovers leftovers({{"Martin",
                                "L\xE9"
                                "a",
                                ""}},
                              {{"MARTIN", "LEA", ""}, {"MARTIN", "LEA", ""}});
    const auto suggestions = leftovers.suggest();
    // Each candidate is listed once, and both carry the "plusieurs candidats" reason.
    ASSERT_EQ(suggestions.size(), 2U);
    for (const auto& s : suggestions) {
        EXPECT_LT(s.score, kDefaultAcceptScore);
        EXPECT_GE(s.score, 50);
        EXPECT_NE(s.reason.find("plusieurs candidats"), std::string::npos);
    }
    // The same when two rows of table 1 want one row of table 2.
    const Leftovers twice({{"Martin",
                            "L\xE9"
                            "a",
                            ""},
                           {"Martin",
                            "L\xC9"
                            "A",
                            ""}},
                          {{"MARTIN", "LEA", ""}});
    // Only the acceptance ceiling is checked here, not how many pairs are listed.
    for (const auto& s : twice.suggest()) {
        EXPECT_LT(s.score, kDefaultAcceptScore);
    }
}

// Each case must give an empty list. Checking emptiness also covers the case where a suggestion is
// made from nothing.
TEST(SuggestPairs, NothingToCompareGivesNoSuggestion) {
    struct Case {
        const char* what;
        Rows people1;
        Rows people2;
        // The same slots are applied to both tables.
        SlotColumns fields;
    };
    const Case cases[] = {
        {"no leftover in table 1", {}, {{"DUPONT", "JEAN", ""}}, {1, 2, 0, 0}},
        {"no leftover in table 2", {{"Dupont", "Jean", ""}}, {}, {1, 2, 0, 0}},
        {"compared fields all empty", {{"", "", ""}, {" ", "-", ""}}, {{"", "", ""}}, {1, 2, 3, 0}},
        {"no slot in use", {{"Dupont", "Jean", ""}}, {{"DUPONT", "JEAN", ""}}, {0, 0, 0, 0}},
    };
    // The loop body builds a fresh Leftovers for each case, so slot edits never carry over from
    // one case to the next.
    for (const auto& c : cases) {
        Leftovers leftovers(c.people1, c.people2);
        leftovers.request.table1Fields = c.fields;
        leftovers.request.table2Fields = c.fields;
        EXPECT_TRUE(leftovers.suggest().empty()) << c.what;
    }
}

// Each table has a single data column. Only slot 1 is set, with minimum 50 and at most 3
// candidates per row.
TEST(SuggestPairs, OneColumnTablesCompareTheirOnlyField) {
    const TableGrid left = GridOf({{"0", "Eleve"}, {"1", "Dupont Jean-Baptiste"}, {"2", "Roux"}});
    const TableGrid right = GridOf({{"0", "ELEVE"}, {"1", "DUPONT JEAN BAPTISTE"}, {"2", "ROUXX"}});
    // Jean-Baptiste must match JEAN BAPTISTE, so the hyphen and the space are read alike. ROUXX
    // against Roux has one extra letter.
    const auto suggestions = SuggestPairs(left, right, {{1, 0, 0, 0}, {1, 0, 0, 0}, 50, 3});
    ASSERT_EQ(suggestions.size(), 2U);
    // The pairs come in table 1 row order: Dupont's partner first, then Roux's.
    EXPECT_EQ(suggestions[0].row2, 1);
    EXPECT_GE(suggestions[0].score, kDefaultAcceptScore);
    EXPECT_EQ(suggestions[1].row2, 2);
    EXPECT_GE(suggestions[1].score, kDefaultAcceptScore);
    // Past the last column every cell reads empty: nothing to go on.
    EXPECT_TRUE(SuggestPairs(left, right, {{5, 0, 0, 0}, {5, 0, 0, 0}, 0, 3}).empty());
}

// Every row on both sides is the same person. This tests that the output stays at perRow per table
// 1 row and that no pair is accepted when every candidate ties.
TEST(SuggestPairs, OneNameRepeatedOnBothSidesStaysBoundedAndUndecided) {
    Rows people(100000, {"Dupont", "Jean", ""});
    const Leftovers leftovers(people, people);
    const auto suggestions = leftovers.suggest();
    // 100000 table 1 rows times perRow 3 gives 300000 listed pairs.
    ASSERT_EQ(suggestions.size(), 300000U);
    // The last listed pair belongs to the last table 1 row, which shows the list ends in row1
    // order.
    EXPECT_EQ(suggestions[299999].row1, 100000);
    for (const auto& s : suggestions) {
        ASSERT_LT(s.score, kDefaultAcceptScore);
    }
    // Tied candidates come in ascending row2 order, so row 1 gets rows 1, 2 and 3 of table 2.
    EXPECT_EQ(suggestions[0].row2, 1);
    EXPECT_EQ(suggestions[2].row2, 3);
}

// Checks that the number of threads only changes how the work is split, never the list.
TEST(SuggestPairs, ThreadsChangeNothingInTheList) {
    // Enough rows for each thread to hold a part of table 1, with pairs of every kind: exact,
    // slipped, swapped, compound, and rows repeated on one side.
    const char* const surnames[] = {"Dupont", "Martin", "Lef\xE8vre", "Girard", "Benali", "Roux"};
    const char* const firstNames[] = {"Jean", "Zo\xE9", "Mohamed", "Marie", "Paul", "Camille"};
    Rows people1;
    Rows people2;
    // Writing i = 36q + 6a + b gives surname b, suffix q and first name a. This makes every table
    // 1 row distinct. For example, i = 7 gives "Martin0" and "Zoé", and since 7 % 5 == 2 it is
    // swapped in table 2.
    for (int i = 0; i < 600; ++i) {
        const std::string surname = std::string(surnames[i % 6]) + std::to_string(i / 36);
        const std::string firstName = firstNames[(i / 6) % 6];
        people1.push_back({surname, firstName, ""});
        // Five kinds of partner, taken in turn: identical, one letter more, fields swapped,
        // compound first name, and a different first name.
        switch (i % 5) {
        case 0:
            people2.push_back({surname, firstName, ""});
            break;
        case 1:
            people2.push_back({surname + "x", firstName, ""});
            break;
        case 2:
            people2.push_back({firstName, surname, ""});
            break;
        case 3:
            people2.push_back({surname, firstName + " Louis", ""});
            break;
        default:
            people2.push_back({surname, "Autre", ""});
            break;
        }
    }
    Leftovers leftovers(people1, people2);
    leftovers.request.minScore = 50;
    // The single-thread list is the reference, since threads defaults to the request's own setting
    // here.
    const auto onOne = leftovers.suggest();
    // Families here are one character apart (Dupont0, Dupont1): the weights learned read a
    // slipped surname as another family, so the slipped pairs fall below the list.
    ASSERT_GT(onOne.size(), 200U);
    // Only the row1 order is checked here. The ordering within a row is covered by comparing
    // equality with the threaded runs.
    EXPECT_TRUE(std::is_sorted(onOne.begin(), onOne.end(),
                               [](const auto& a, const auto& b) { return a.row1 < b.row1; }));
    // The lists must match element by element, including scores and reasons, for 2, 3 and 7
    // threads.
    for (const int threads : {2, 3, 7}) {
        leftovers.request.threads = threads;
        EXPECT_EQ(leftovers.suggest(), onOne) << threads << " threads";
    }
}

TEST(SuggestPairs, EveryRowOfASmallPartKeepsItsOwnCandidates) {
    // Parts of one, two or three rows of table 1 per thread: each row's candidates stay its own
    // however the rows are cut, the last rows of a part included. Table 2 lists the partners in
    // reverse, with a slipped one and a long compound one among them.
    const std::vector<std::vector<std::string>> people{
        {"Dupont", "Jean", ""},
        {"Martinez", "Camille", ""},
        {"Benali", "Yasmine", ""},
        {"Girard", "H\xE9l\xE8ne", ""}, // Hélène
        {"De La Fontaine Saint Martin", "Marie Claire Anne Sophie", ""},
    };
    const std::vector<std::vector<std::string>> partners{
        {"DE LA FONTAINE SAINT MARTIN", "MARIE CLAIRE ANNE SOPHIE", ""},
        {"GIRARD", "HELENE", ""},
        {"BENALI", "YASMINE", ""},
        {"MARTINNEZ", "CAMILLE", ""},
        {"DUPONT", "JEAN", ""},
    };
    // Takes the first `rows` people and the last `rows` partners. Partners are listed in reverse,
    // so person i + 1 pairs with row rows - i. With 3 rows: Dupont with row 3, Martinez with row 2
    // (MARTINNEZ) and Benali with row 1.
    for (size_t rows = 1; rows <= people.size(); ++rows) {
        const Rows people1(people.begin(), people.begin() + static_cast<long>(rows));
        const Rows people2(partners.end() - static_cast<long>(rows), partners.end());
        // With 1 to 4 threads over 1 to 5 rows, some threads get a single row or none, and rows
        // fall at every part boundary.
        for (const int threads : {1, 2, 3, 4}) {
            Leftovers leftovers(people1, people2);
            leftovers.request.minScore = 50;
            leftovers.request.threads = threads;
            const auto suggestions = leftovers.suggest();
            // Exactly one suggestion per table 1 row at minimum 50, so no row picks up another
            // row's candidate.
            ASSERT_EQ(suggestions.size(), rows) << rows << " rows, " << threads << " threads";
            for (size_t i = 0; i < rows; ++i) {
                EXPECT_EQ(suggestions[i].row1, static_cast<int>(i + 1));
                EXPECT_EQ(suggestions[i].row2, static_cast<int>(rows - i));
                // The slipped MARTINNEZ and the long compound name must also reach the acceptance
                // score.
                EXPECT_GE(suggestions[i].score, kDefaultAcceptScore)
                    << rows << " rows, " << threads << " threads, row " << i + 1;
            }
        }
    }
}

// Row 1 on each side holds every non-zero byte in all three fields. Rows 2 to 256 put one byte
// value into a single field, set against a common name on the other side.
TEST(SuggestPairs, EveryByteValueIsReadWithoutHarm) {
    std::string allBytes;
    // Starts at 1, so no byte in these strings is 0.
    for (int byte = 1; byte < 256; ++byte) {
        allBytes.push_back(static_cast<char>(byte));
    }
    Rows people1{{allBytes, allBytes, allBytes}};
    Rows people2{{allBytes, allBytes, allBytes}};
    for (int byte = 1; byte < 256; ++byte) {
        people1.push_back({std::string(1, static_cast<char>(byte)), "Jean", ""});
        people2.push_back({"Dupont", std::string(3, static_cast<char>(byte)), ""});
    }
    const Leftovers leftovers(people1, people2);
    // The identical first rows must still be suggested, and come first.
    const auto suggestions = leftovers.suggest();
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions[0].row1, 1);
    EXPECT_EQ(suggestions[0].row2, 1);
    EXPECT_EQ(suggestions[0].score, 99); // all but sure: a probability is never certainty
    // All scores stay within 0 to 99, and every listed pair explains itself.
    for (const auto& s : suggestions) {
        EXPECT_GE(s.score, 0);
        EXPECT_LE(s.score, 99);
        EXPECT_FALSE(s.reason.empty());
    }
}

// ---- Acceptance -----------------------------------------------------------------------------

TEST(AcceptSuggestions, BestFirstEachRowOnce) {
    // Two pairs tie at 97, with (1, 2) listed before (2, 2). At threshold 90: (1, 2) is taken; (2,
    // 2) repeats row2 2; (1, 1) repeats row1 1; (2, 1) at 91 is free; and (3, 3) at 89 is too low.
    const std::vector<SuggestedPair> suggestions{
        {1, 1, 92, "a"}, {1, 2, 97, "b"}, {2, 2, 97, "c"}, {2, 1, 91, "d"}, {3, 3, 89, "e"}};
    // Picks the highest scores first, and never reuses a row of either table.
    const auto chosen = ChooseOneToOne(suggestions, 90);
    ASSERT_EQ(chosen.size(), 2U);
    // The chosen pairs come back best first, not in row order.
    EXPECT_EQ(chosen[0], (SuggestedPair{1, 2, 97, "b"}));
    EXPECT_EQ(chosen[1], (SuggestedPair{2, 1, 91, "d"}));
    // At 0, (3, 3) is added as the third pair. At 98 no pair qualifies.
    EXPECT_EQ(ChooseOneToOne(suggestions, 0).size(), 3U);
    EXPECT_TRUE(ChooseOneToOne(suggestions, 98).empty());
}

TEST(AcceptSuggestions, MergesExactlyAsTheManualMergeDoesPairAfterPair) {
    // Data rows carry non-consecutive row numbers (2, 5, 7...). Comparing merged rows then shows
    // whether those numbers are carried or renumbered just as the manual merge does them.
    const Rows left{{"0", "Nom", "Ville"}, {"2", "A", "a"}, {"5", "B", "b"},
                    {"7", "C", "c"},       {"8", "D", "d"}, {"9", "E", "e"}};
    const Rows right{
        {"0", "NOM", "Badge"}, {"1", "a", "1"}, {"3", "b", "3"}, {"4", "c", "4"}, {"6", "d", "6"}};
    const std::vector<FieldItem> items1{{"Nom", true}, {"Ville", true}};
    const std::vector<FieldItem> items2{{"NOM", false}, {"Badge", true}};
    // Pair numbers refer to the tables as they were before any merge. The third plan repeats row1
    // 2 and names row1 7, which is past the five data rows. The last plan is empty.
    const std::vector<std::vector<SuggestedPair>> plans{
        {{5, 1, 99, ""}, {1, 4, 95, ""}, {3, 2, 91, ""}},
        {{1, 1, 99, ""}, {2, 2, 99, ""}, {3, 3, 99, ""}, {4, 4, 99, ""}},
        {{2, 4, 90, ""}, {2, 3, 90, ""}, {7, 1, 90, ""}},
        {},
    };
    for (const auto& plan : plans) {
        // The merged table already holds a row, so merges must append after it.
        TableGrid merged = GridOf({{"", "Nom", "Ville", "Badge"}, {"1", "Z", "z", "0"}});
        merged.setFixedRows(1);
        TableGrid unmerged1 = GridOf(left);
        TableGrid unmerged2 = GridOf(right);
        unmerged1.setFixedRows(1);
        unmerged2.setFixedRows(1);
        // The current cell is placed on the last data row. This checks that it moves with the
        // deletions the same way on both paths.
        unmerged1.setCurrentCell(0, 5);
        // The by-hand copies start out identical to the inputs that MergeSuggestedPairs receives.
        TableGrid byHand = merged;
        TableGrid byHand1 = unmerged1;
        TableGrid byHand2 = unmerged2;

        // Called once with the whole plan, while the by-hand path merges one pair at a time.
        MergeSuggestedPairs(merged, unmerged1, unmerged2, plan, items1, items2);

        // By hand: each pair's rows found where the earlier deletions moved them.
        std::vector<int> gone1;
        std::vector<int> gone2;
        for (const auto& pair : plan) {
            // A row already merged cannot be merged again, so later pairs naming it are skipped.
            const auto taken = [](const std::vector<int>& gone, int row) {
                return std::find(gone.begin(), gone.end(), row) != gone.end();
            };
            // Maps an original row number to its current position by subtracting the rows deleted
            // above it. In plan 1, after (5, 1) and (1, 4), pair (3, 2) becomes rows 2 and 1.
            const auto now = [](const std::vector<int>& gone, int row) {
                return row - static_cast<int>(std::count_if(gone.begin(), gone.end(),
                                                            [&](int g) { return g < row; }));
            };
            // rowCount shrinks with each deletion, so adding back the number of rows gone recovers
            // the original count. Row 7 against 6 original rows (header included) is skipped.
            if (pair.row1 >= byHand1.rowCount() + static_cast<int>(gone1.size()) ||
                pair.row2 >= byHand2.rowCount() + static_cast<int>(gone2.size()) ||
                taken(gone1, pair.row1) || taken(gone2, pair.row2)) {
                continue;
            }
            MergeSelectedRows(byHand, byHand1, now(gone1, pair.row1), byHand2,
                              now(gone2, pair.row2), items1, items2);
            // Original numbers are recorded, not current ones, so `now` and `taken` keep working
            // in the numbering the plan uses.
            gone1.push_back(pair.row1);
            gone2.push_back(pair.row2);
        }
        // All three grids must match in rows, fixed rows and current row.
        for (const auto& [got, want] :
             {std::pair{&merged, &byHand}, {&unmerged1, &byHand1}, {&unmerged2, &byHand2}}) {
            EXPECT_EQ(RowsOf(*got), RowsOf(*want));
            EXPECT_EQ(got->fixedRows(), want->fixedRows());
            EXPECT_EQ(got->currentRow(), want->currentRow());
        }
    }
}

// The leftovers are compared on name and first name only, with minimum 50 and up to 3 per row.
TEST(AcceptSuggestions, SuggestedThenAcceptedOnTheExampleLeftovers) {
    // The example merge leaves Durand Élodie and DURAND ELODIE apart (É is not folded by the
    // exact key); Martin Léa stays undecided between two rows of table 2.
    const TableGrid left = GridOf({{"0", "Nom", "Pr\xE9nom"},
                                   {"13", "D'Almeida", "Lu\xEDs"},
                                   {"8", "Durand", "\xC9lodie"},
                                   {"3", "Martin",
                                    "L\xE9"
                                    "a"}});
    const TableGrid right = GridOf({{"0", "NOM", "PRENOM"},
                                    {"8", "DURAND", "ELODIE"},
                                    {"3", "MARTIN", "LEA"},
                                    {"4", "MARTIN", "LEA"},
                                    {"15", "NGUYEN", "MINH"}});
    // Only Durand Élodie reaches acceptance. D'Almeida has no counterpart, and Martin Léa ties
    // between rows 2 and 3 of table 2.
    const auto suggestions = SuggestPairs(left, right, {{1, 2, 0, 0}, {1, 2, 0, 0}, 50, 3});
    const auto chosen = ChooseOneToOne(suggestions, kDefaultAcceptScore);
    ASSERT_EQ(chosen.size(), 1U);
    EXPECT_EQ(chosen[0].row1, 2);
    EXPECT_EQ(chosen[0].row2, 1);
    // Only the header is present, so the merged row becomes row 1. Items take Nom from table 1 and
    // PRENOM from table 2, which is why the row reads Durand, ELODIE.
    TableGrid merged = GridOf({{"", "Nom", "PRENOM"}});
    TableGrid unmerged1 = left;
    TableGrid unmerged2 = right;
    // The return value counts the pairs actually merged.
    EXPECT_EQ(MergeSuggestedPairs(merged, unmerged1, unmerged2, chosen,
                                  {{"Nom", true}, {"Pr\xE9nom", false}},
                                  {{"NOM", false}, {"PRENOM", true}}),
              1);
    EXPECT_EQ(RowsOf(merged), (Rows{{"", "Nom", "PRENOM"}, {"1", "Durand", "ELODIE"}}));
    // Header plus three rows becomes header plus two, since row 2 was merged.
    EXPECT_EQ(unmerged1.rowCount(), 3);
    // Row 1 of table 2 was merged, so the row numbered "3" has moved up to row 1.
    EXPECT_EQ(unmerged2.cell(0, 1), "3");
}

} // namespace

namespace {

/// Where the birth date stands in the confounder tables.
enum class DatePlace { Compared, Shared, Absent };

/// Unmerged tables of 120 people left over with a slip, a shortened name or swapped fields, then
/// a control pair written alike on both sides and the pair under test: enough rows for the
/// weights to be learned.
struct Population {
    // Table 1 leftovers: the header, 120 people, then the control row and the test row.
    TableGrid left;
    TableGrid right;
    SuggestRequest request;
    int testRow1 = 0;
    int testRow2 = 0;
    int controlRow1 = 0;
    int controlRow2 = 0;

    // Person i is surnames[i % 30] with first name (i / 30 + 3i) % 10. The date has day 10 + i %
    // 18, month 0(1 + i % 9) and year 2008 + i % 7. For example, i = 31 gives Thomas, Louis,
    // 23/05/2011, swapped in table 2 since 31 % 3 == 1.
    Population(DatePlace place, const std::vector<std::string>& person1,
               const std::vector<std::string>& person2) {
        const char* const surnames[] = {"Bernard",  "Thomas",  "Robert",   "Richard",  "Durand",
                                        "Dubois",   "Moreau",  "Laurent",  "Simon",    "Michel",
                                        "Garcia",   "David",   "Bertrand", "Roux",     "Vincent",
                                        "Fournier", "Morel",   "Girard",   "Andre",    "Mercier",
                                        "Dupont",   "Lambert", "Bonnet",   "Francois", "Martinez",
                                        "Legrand",  "Garnier", "Faure",    "Rousseau", "Blanc"};
        const char* const firstNames[] = {"Lucas", "Emma",    "Hugo",  "Chloe",  "Louis",
                                          "Lena",  "Gabriel", "Manon", "Arthur", "Camille"};
        Rows rows1{{"0", "Nom", "Pr\xE9nom", "N\xE9(e) le"}}; // Prénom, Né(e) le
        Rows rows2{{"0", "NOM", "PRENOM", "NAISSANCE"}};
        const auto add = [&](Rows& rows, const std::string& surname, const std::string& first,
                             const std::string& date) {
            // The row number is the size before the push, so the header stays at 0 and each row's
            // number equals its grid index.
            rows.push_back({std::to_string(rows.size()), surname, first, date});
        };
        for (int i = 0; i < 120; ++i) {
            const std::string surname = surnames[i % 30];
            const std::string first = firstNames[(i / 30 + 3 * i) % 10];
            const std::string date = std::to_string(10 + i % 18) + "/0" +
                                     std::to_string(1 + i % 9) + "/" + std::to_string(2008 + i % 7);
            add(rows1, surname, first, date);
            switch (i % 3) {
            case 0:
                add(rows2, surname + "E", first, date); // a letter more
                break;
            case 1:
                add(rows2, first, surname, date); // fields swapped
                break;
            default:
                add(rows2, surname, first + "-Marie", date); // a compound name in full
                break;
            }
        }
        // Taken before add, so each value is the index the next added row gets.
        controlRow1 = static_cast<int>(rows1.size());
        controlRow2 = static_cast<int>(rows2.size());
        add(rows1, "Wojciechowski", "Agathe", "17/03/2012");
        add(rows2, "WOJCIECHOWSKI", "AGATHE", "17/03/2012");
        testRow1 = static_cast<int>(rows1.size());
        testRow2 = static_cast<int>(rows2.size());
        // person1 and person2 need at least three entries, since the date is read even when it is
        // later dropped.
        add(rows1, person1[0], person1[1], person1[2]);
        add(rows2, person2[0], person2[1], person2[2]);
        // Drops the date column from every row, header included, so the tables have no date column
        // to find.
        if (place == DatePlace::Absent) {
            for (Rows* rows : {&rows1, &rows2}) {
                for (auto& row : *rows) {
                    row.pop_back();
                }
            }
        }
        left = GridOf(rows1);
        right = GridOf(rows2);
        // Compared puts the date in slot 3. Shared leaves it unset, so any use of it must come
        // from the shared-field search. Absent has no date column at all.
        request.table1Fields = {1, 2, place == DatePlace::Compared ? 3 : 0, 0};
        request.table2Fields = request.table1Fields;
        // Minimum 0 lists every scored pair, so scoreOf reads real scores. Its 0 is left only for
        // pairs never listed.
        request.minScore = 0;
    }

    // Returns the first pair matching both rows, or 0 when none is listed.
    [[nodiscard]] int scoreOf(const std::vector<SuggestedPair>& pairs, int row1, int row2) const {
        for (const SuggestedPair& pair : pairs) {
            if (pair.row1 == row1 && pair.row2 == row2) {
                return pair.score;
            }
        }
        return 0;
    }
};

struct ConfounderCase {
    const char* what;
    std::vector<std::string> person1;
    std::vector<std::string> person2;
};

// Combined with every DatePlace, so each confounder runs three times.
class Confounders : public testing::TestWithParam<std::tuple<ConfounderCase, DatePlace>> {};

// Two people of one family, named alike, are never pre-ticked, wherever the birth date stands:
// it tells them apart when there is one; without it, the names alone must not decide.
TEST_P(Confounders, AreNeverPreTicked) {
    const auto& [c, place] = GetParam();
    const Population population(place, c.person1, c.person2);
    const SuggestOutcome outcome =
        SuggestPairsExplained(population.left, population.right, population.request);
    // The test pair always sits at the last rows of both tables, whatever the date place.
    const int score = population.scoreOf(outcome.pairs, population.testRow1, population.testRow2);
    EXPECT_LT(score, kDefaultAcceptScore) << c.what;
    // ChooseOneToOne is checked as well, so the pair cannot be picked through that path either.
    for (const SuggestedPair& chosen : ChooseOneToOne(outcome.pairs, kDefaultAcceptScore)) {
        EXPECT_FALSE(chosen.row1 == population.testRow1 && chosen.row2 == population.testRow2)
            << c.what;
    }
    // The tables are not such that nothing is pre-ticked: a rare name written alike is, with a
    // date or without.
    EXPECT_GE(population.scoreOf(outcome.pairs, population.controlRow1, population.controlRow2),
              kDefaultAcceptScore)
        << c.what;
    // Where the date is not compared, it is found and used.
    if (place == DatePlace::Shared) {
        // Exactly one extra field is found, and it is the date. The name columns already in slots
        // are not reported again.
        ASSERT_EQ(outcome.alsoCompared.size(), 1U);
        EXPECT_EQ(outcome.alsoCompared.front().kind, SharedKind::Date);
    }
}

// Each case is two distinct people who share a surname and have overlapping first names. Their
// dates differ, except for the twins, whose dates agree.
const ConfounderCase kConfounders[] = {
    {"sisters: one goes by the first part of the other's compound name",
     {"Diallo", "Marie-Anne", "04/05/2013"},
     {"DIALLO", "MARIE", "11/09/2016"}},
    {"a pupil and a parent named alike",
     {"Petit", "Jean-Baptiste", "21/03/2011"},
     {"PETIT", "JEAN", "02/12/1975"}},
    {"twins one vowel apart",
     {"Leroy", "Mathis", "08/10/2014"},
     {"LEROY", "MATHIAS", "08/10/2014"}},
};

// Three confounders times three date places gives nine instances.
INSTANTIATE_TEST_SUITE_P(Suggestions, Confounders,
                         testing::Combine(testing::ValuesIn(kConfounders),
                                          testing::Values(DatePlace::Compared, DatePlace::Shared,
                                                          DatePlace::Absent)));

} // namespace

namespace {

/// Rows of (Nom, Prénom, one more column) under these headers.
TableGrid GridWithColumn(const char* header, const Rows& people, bool upper) {
    // Table 2 uses upper-case headers without accents. Only the third header varies between cases.
    Rows rows{{"0", upper ? "NOM" : "Nom", upper ? "PRENOM" : "Pr\xE9nom", header}};
    for (size_t i = 0; i < people.size(); ++i) {
        rows.push_back({std::to_string(i + 1)});
        rows.back().insert(rows.back().end(), people[i].begin(), people[i].end());
    }
    return GridOf(rows);
}

// One pairing of a third column on each side, with the kinds the search should report for it.
struct SharedCase {
    const char* what;
    const char* header1;
    const char* header2;
    Rows people1;
    Rows people2;
    // Empty means no shared field is compared. The order follows outcome.alsoCompared.
    std::vector<SharedKind> found; // the kinds of the fields found besides the names
};

// Fields are paired by what they hold: a column that tells nothing, or two columns holding
// different things, are never compared.
TEST(SuggestPairs, SharedFieldsArePairedByContentOnly) {
    // Lefèvre and Blanc share a date with their table 2 rows, written as year-month-day there.
    // Roux's date matches no one.
    const Rows dated{{"Lef\xE8vre", "Marie", "25/06/2012"},
                     {"Roux", "Paul", "03/02/2011"},
                     {"Blanc", "Zo\xE9", "14/11/2013"}};
    const Rows datedRight{{"LEFEVRE", "MARIE HELENE", "2012-06-25"},
                          {"GIRARD", "PAUL", "2010-11-14"},
                          {"BLANC", "ZOE", "2013-11-14"}};
    const Rows classes{
        {"LEFEVRE", "MARIE HELENE", "6A"}, {"GIRARD", "PAUL", "5B"}, {"BLANC", "ZOE", "6A"}};
    const Rows codes{{"Lef\xE8vre", "Marie", "A-2012-17"},
                     {"Roux", "Paul", "B-2011-03"},
                     {"Blanc", "Zo\xE9", "C-2013-44"}};
    const Rows oneClass{
        {"Lef\xE8vre", "Marie", "6A"}, {"Roux", "Paul", "6A"}, {"Blanc", "Zo\xE9", "6A"}};
    const Rows oneClassRight{
        {"LEFEVRE", "MARIE HELENE", "6A"}, {"GIRARD", "PAUL", "6A"}, {"BLANC", "ZOE", "6A"}};
    // Only the first case pairs two columns that both hold birth dates.
    const SharedCase cases[] = {
        {"a date on each side", "N\xE9(e) le", "NAISSANCE", dated, datedRight, {SharedKind::Date}},
        {"a birth date against a day of registration",
         "N\xE9(e) le",
         "INSCRIT LE",
         dated,
         {{"LEFEVRE", "MARIE HELENE", "02/09/2024"},
          {"GIRARD", "PAUL", "03/09/2024"},
          {"BLANC", "ZOE", "04/09/2024"}},
         {}},
        {"a date on one side, a class on the other", "N\xE9(e) le", "CLASSE", dated, classes, {}},
        {"a 'date' column of codes against dates", "Date", "NAISSANCE", codes, datedRight, {}},
        {"one class for every row", "Classe", "DIVISION", oneClass, oneClassRight, {}},
    };
    for (const SharedCase& c : cases) {
        const TableGrid left = GridWithColumn(c.header1, c.people1, false);
        const TableGrid right = GridWithColumn(c.header2, c.people2, true);
        // Only the names are in slots. Minimum 0 lists everything, so the front pair always exists
        // when names are scored.
        const SuggestOutcome outcome =
            SuggestPairsExplained(left, right, {{1, 2, 0, 0}, {1, 2, 0, 0}, 0, 3});
        std::vector<SharedKind> kinds;
        for (const SharedField& field : outcome.alsoCompared) {
            kinds.push_back(field.kind);
        }
        EXPECT_EQ(kinds, c.found) << c.what;
        ASSERT_FALSE(outcome.pairs.empty()) << c.what;
        // The compound first name is pre-ticked only where the date is found and agrees.
        const bool dateFound = !c.found.empty();
        // The front pair is accepted exactly when a date field was found. Without the date, the
        // compound name is not enough.
        EXPECT_EQ(outcome.pairs.front().score >= kDefaultAcceptScore, dateFound)
            << c.what << ": " << outcome.pairs.front().score;
    }
}

// The same class on every row of both sides cannot tell anyone apart.
TEST(SuggestPairs, AColumnOfOneValueGetsNoWeightEvenWhenNamed) {
    const TableGrid left = GridWithColumn(
        "Classe",
        {{"Lef\xE8vre", "Marie", "6A"}, {"Roux", "Paul", "6A"}, {"Blanc", "Zo\xE9", "6A"}}, false);
    const TableGrid right = GridWithColumn(
        "DIVISION",
        {{"LEFEVRE", "MARIE HELENE", "6A"}, {"GIRARD", "PAUL", "6A"}, {"BLANC", "ZOE", "6A"}},
        true);
    // Names in slots, minimum 0, 3 per row. The same request is run once without extra columns and
    // once with column 3 given on both sides.
    SuggestRequest request{{1, 2, 0, 0}, {1, 2, 0, 0}, 0, 3};
    request.alsoCompare = AlsoCompare::None;
    const auto without = SuggestPairs(left, right, request);
    request.alsoCompare = AlsoCompare::Given;
    // Column 3 of table 1 is paired with column 3 of table 2.
    request.alsoColumns = {{3, 3}};
    const auto with = SuggestPairs(left, right, request);
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i) {
        // Given explicitly, the column agrees on every pair and is reported in the detail, yet it
        // leaves each score unchanged.
        EXPECT_EQ(with[i].score, without[i].score);
        EXPECT_NE(with[i].detail.find("Classe : identique (=)"), std::string::npos)
            << with[i].detail;
    }
}

// Table 1 has a single leftover row, so there are too few rows to learn weights from.
TEST(SuggestPairs, OneLeftoverRowOnASideIsWeighedWithTheStartingWeights) {
    Rows many;
    // Two hundred rows named Famille0 to Famille199 precede the real partner, which makes it row
    // 201.
    for (int i = 0; i < 200; ++i) {
        many.push_back({"Famille" + std::to_string(i), "Jean", "01/01/2012"});
    }
    many.push_back({"LEFEVRE", "MARIE HELENE", "25/06/2012"});
    const TableGrid left =
        GridWithColumn("N\xE9(e) le", {{"Lef\xE8vre", "Marie", "25/06/2012"}}, false);
    const TableGrid right = GridWithColumn("NAISSANCE", many, true);
    const SuggestOutcome outcome =
        SuggestPairsExplained(left, right, {{1, 2, 3, 0}, {1, 2, 3, 0}, 0, 3});
    // Learning reports TooFew, and the starting weights are used instead.
    EXPECT_EQ(outcome.learning, suggest::Learning::TooFew);
    ASSERT_FALSE(outcome.pairs.empty());
    EXPECT_EQ(outcome.pairs.front().row2, 201);
    // With the starting weights, the compound first name plus the agreeing date still reaches
    // acceptance.
    EXPECT_GE(outcome.pairs.front().score, kDefaultAcceptScore);
}

} // namespace
