// SPDX-License-Identifier: GPL-3.0-or-later
// The ENT filter passes: each profile, the tutor linking, the connection and duplicate passes,
// the progress they report, and a randomized comparison with the passes applied literally, one
// DeleteGridRow at a time.
#include "ent/EntFilter.h"
#include "support/RecordingFeedback.h"
#include "support/ReferenceEntFilter.h"
#include "support/TestFiles.h"
#include "table/GridOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

/// Rows padded with empty cells to the widest one, as a grid shows them.
Rows padded(Rows rows) {
    // Starting at 1 makes even a list of empty rows one column wide. Each row is resized to the
    // widest row, and the new cells are empty strings. For example, a 7-cell row among 10-cell
    // rows gains three empty cells.
    size_t columns = 1;
    for (const auto& row : rows) {
        columns = std::max(columns, row.size());
    }
    for (auto& row : rows) {
        row.resize(columns);
    }
    return rows;
}

// An export as the school's workspace writes it: the passes read columns 2, 4, 5, 6, 8, 10, 11.
const std::vector<std::string> kHeader = {"0",
                                          "RNE",
                                          "UID",
                                          "Identifiant",
                                          "Profil",
                                          "Pr\xE9nom", // Prénom
                                          "Nom",
                                          "Classe",
                                          "Derni\xE8re connexion", // Dernière connexion
                                          "Naissance",
                                          "UID responsable 1",
                                          "UID responsable 2"};

// Starts with the ">>>>" mark, which the logins cases show is the only way a connection cell
// counts as a used account.
const std::string kUsed = ">>>>12/09/2023";

/// One account line; its names are made from its identifier so copies can be traced.
std::vector<std::string> account(int number, const std::string& uid, const std::string& profile,
                                 const std::string& connection = kUsed,
                                 const std::string& guardian1 = "",
                                 const std::string& guardian2 = "") {
    // Cells follow kHeader: 0 number, 1 fixed establishment code, 2 identifier, 3 login, 4
    // profile, 5 first name, 6 last name, 7 class, 8 connection, 9 birth date, 10 and 11 guardian
    // identifiers. Class and birth date stay empty.
    return {std::to_string(number),
            "0341234A",
            uid,
            "login-" + uid,
            profile,
            "first-" + uid,
            "last-" + uid,
            "",
            connection,
            "",
            guardian1,
            guardian2};
}

/// A tutor row as the linking leaves it: the pupil's last name, first name and identifier.
std::vector<std::string> linked(std::vector<std::string> tutor,
                                const std::vector<std::string>& pupil) {
    // Resizing to the header's width puts the three added cells at 12, 13 and 14 whatever the
    // row's length. They are the pupil's last name (6), first name (5) and identifier (2), in that
    // order, matching linkedHeader.
    tutor.resize(kHeader.size());
    tutor.push_back(pupil[6]);
    tutor.push_back(pupil[5]);
    tutor.push_back(pupil[2]);
    return tutor;
}

// Takes the header by value so a case whose header also acts as a pupil (underHeader) can pass its
// own. It is cut or padded to 12 cells before the three titles go in.
std::vector<std::string> linkedHeader(std::vector<std::string> header = kHeader) {
    header.resize(kHeader.size());
    header.push_back("Nom eleve");
    header.push_back("Pr\xE9nom eleve"); // Prénom eleve
    header.push_back("UID eleve");
    return header;
}

EntFilterSettings settingsOf(EntProfile profile, bool link, EntConnection connection, bool dedup) {
    EntFilterSettings settings;
    settings.Profile = profile;
    settings.LinkTutors = link;
    settings.Connection = connection;
    settings.RemoveDuplicateUids = dedup;
    return settings;
}

constexpr auto kAll = EntConnection::All;
constexpr auto kNever = EntConnection::NeverConnected;
constexpr auto kAlready = EntConnection::AlreadyConnected;

// Only the profile pass acts: no linking, every connection state kept, and no duplicate removal.
EntFilterSettings profileOnly(EntProfile profile) {
    return settingsOf(profile, false, kAll, false);
}
// Linking always goes with the Tutors profile. The header-only case with the Pupils profile shows
// that linking on alone adds no columns.
EntFilterSettings linking(bool dedup = false) {
    return settingsOf(EntProfile::Tutors, true, kAll, dedup);
}

// name becomes the gtest parameter name, so it must contain only letters, digits and underscores.
struct EntCase {
    std::string name;
    EntFilterSettings settings;
    Rows input;
    Rows expected;
};

std::vector<EntCase> entCases() {
    std::vector<EntCase> cases;

    // Every profile once, and profile texts that are none of the four.
    const Rows staffRoom = {
        kHeader,
        account(1, "E1", "Enseignant"),
        account(2, "P1", "Personnel"),
        account(3, "L1", "Eleve"),
        account(4, "T1", "Tuteur"),
        account(5, "E2", "Enseignant "),
        account(6, "L2", "eleve"),
        account(7, "L3", "\xC9l\xE8ve"), // Élève
        account(8, "P2", ""),
        account(9, "E3", "Enseignant"),
    };
    // s[5] carries a trailing space and s[6], s[7] and s[8] are other texts. The profile cases
    // below keep only exact texts: teachers keep s[1] and s[9] but never s[5]. The header row is
    // kept by every profile.
    const auto& s = staffRoom;
    cases.push_back({"NoProfileKeepsEveryRow", profileOnly(EntProfile::None), s, s});
    cases.push_back({"TeachersKeepExactlyEnseignant",
                     profileOnly(EntProfile::Teachers),
                     s,
                     {s[0], s[1], s[9]}});
    cases.push_back(
        {"StaffKeepsExactlyPersonnel", profileOnly(EntProfile::NonTeachingStaff), s, {s[0], s[2]}});
    cases.push_back({"TeachersAndStaffKeepBoth",
                     profileOnly(EntProfile::TeachersAndStaff),
                     s,
                     {s[0], s[1], s[2], s[9]}});
    cases.push_back({"PupilsKeepExactlyEleve", profileOnly(EntProfile::Pupils), s, {s[0], s[3]}});
    // Without linking the Tutors profile keeps T1 alone, and the expected width stays at the
    // header's 12 columns.
    cases.push_back({"TutorsWithoutLinkingKeepEveryTutorAndAddNoColumn",
                     profileOnly(EntProfile::Tutors),
                     s,
                     {s[0], s[4]}});

    // A pupil, its two tutors (listed in columns 10 and 11), then a third tutor it lists too.
    const Rows family = {
        kHeader,
        account(1, "E1", "Enseignant"),
        account(2, "L1", "Eleve", kUsed, "T1", "T2"),
        account(3, "T2", "Tuteur"),
        account(4, "T1", "Tuteur"),
        account(5, "T1", "Tuteur"),
    };
    // Expected: f[3] and f[4], one and two rows below L1, which lists both. f[5] is three rows
    // below and is dropped even though it repeats T1. The pupil and the teacher go too.
    const auto& f = family;
    cases.push_back({"LinkingGivesBothTutorsTheirPupilAndDropsEverythingElse",
                     linking(),
                     f,
                     {linkedHeader(), linked(f[3], f[2]), linked(f[4], f[2])}});

    // Tutors one or two rows below a pupil that does not list them, or below a lone tutor.
    const Rows strays = {
        kHeader,
        account(1, "L1", "Eleve", kUsed, "T1", ""),
        account(2, "L2", "Eleve", kUsed, "X", "Y"),
        account(3, "T1", "Tuteur"), // two below L1, but right below L2
        account(4, "E1", "Enseignant"),
        account(5, "T2", "Tuteur"),
        account(6, "T3", "Tuteur"), // below a tutor that is not below a pupil
        account(7, "L3", "Eleve", kUsed, "", "T5"),
        account(8, "T4", "Tuteur"), // unlisted, yet the next tutor still reaches L3
        account(9, "T5", "Tuteur"),
    };
    const auto& t = strays;
    // t[3] stays unlinked even though L1, two rows up, lists T1, because L2 right above it does
    // not. t[9] reaches L3 across the tutor t[8]. t[5] and t[6] have no pupil within reach.
    cases.push_back({"TutorsReachOnlyAPupilListingThemOneOrTwoRowsUp",
                     linking(),
                     t,
                     {linkedHeader(), linked(t[9], t[7])}});

    // Identifiers and guardian cells left empty match each other exactly.
    const Rows blanks = {
        kHeader,
        account(1, "L1", "Eleve", kUsed, "T1", ""),
        account(2, "", "Tuteur"),
        account(3, "L2", "Eleve", kUsed, "", ""),
        account(4, "T1", "Tuteur"),
    };
    // blanks[2] has an empty identifier and matches L1's empty second guardian cell. blanks[4],
    // under L2, whose cells are both empty, does not match because its identifier T1 is not empty.
    cases.push_back({"AnEmptyTutorIdentifierMatchesAnEmptyGuardianCell",
                     linking(),
                     blanks,
                     {linkedHeader(), linked(blanks[2], blanks[1])}});

    // Profile texts near "Tuteur" and "Eleve" are neither.
    const Rows nearMisses = {
        kHeader,
        account(1, "L1", "Eleve", kUsed, "T1", "T2"),
        account(2, "T1", "Tuteur "),
        account(3, "T2", "tuteur"),
        account(4, "L2", "Eleve ", kUsed, "T3", ""),
        account(5, "T3", "Tuteur"),
    };
    // "Tuteur " and "tuteur" are dropped as non-tutors. T3 is an exact tutor, but the row above it
    // is "Eleve ", which is no pupil, so only the header is left.
    cases.push_back({"ProfileTextsWithATrailingSpaceOrAnotherCaseAreNotTutorsOrPupils",
                     linking(),
                     nearMisses,
                     {linkedHeader()}});

    // The header row is a row above like any other.
    auto pupilHeader = kHeader;
    // The header row gets a pupil's profile and lists T1 and T2, so the tutors in rows 1 and 2
    // link to it. They take the header's own name and identifier cells.
    pupilHeader[4] = "Eleve";
    pupilHeader[10] = "T1";
    pupilHeader[11] = "T2";
    const Rows underHeader = {pupilHeader, account(1, "T2", "Tuteur"), account(2, "T1", "Tuteur")};
    cases.push_back({"TheHeaderRowActsAsThePupilOfTheFirstTwoTutors",
                     linking(),
                     underHeader,
                     {linkedHeader(pupilHeader), linked(underHeader[1], pupilHeader),
                      linked(underHeader[2], pupilHeader)}});
    // The pupil below does not count, because only rows above a tutor are searched, and the plain
    // header above lists no one.
    const Rows tutorFirst = {kHeader, account(1, "T1", "Tuteur"),
                             account(2, "L1", "Eleve", kUsed, "T1", "")};
    cases.push_back(
        {"ATutorInRowOneUnderAPlainHeaderIsRemoved", linking(), tutorFirst, {linkedHeader()}});

    // staffRoom's only tutor sits under a pupil with empty guardian cells and a non-empty
    // identifier, so nothing links. The header still gains its three titles.
    cases.push_back({"LinkingWithoutTutorsLeavesTheHeaderAndItsThreeColumns",
                     linking(),
                     staffRoom,
                     {linkedHeader()}});
    cases.push_back(
        {"AHeaderOnlyExportStillGetsTheThreeColumns", linking(true), {kHeader}, {linkedHeader()}});
    // With the Pupils profile, linking on adds no columns, and no other pass touches the header.
    cases.push_back({"AHeaderOnlyExportIsLeftAloneByTheOtherPasses",
                     settingsOf(EntProfile::Pupils, true, kAlready, true),
                     {kHeader},
                     {kHeader}});

    // Siblings share their tutors: linking gives a tutor twice, the higher row with the first
    // pupil.
    const Rows siblings = {
        kHeader,
        account(1, "L1", "Eleve", kUsed, "T1", "T2"),
        account(2, "T1", "Tuteur"),
        account(3, "T2", "Tuteur"),
        account(4, "L2", "Eleve", kUsed, "T2", "T1"),
        account(5, "T1", "Tuteur"),
        account(6, "T2", "Tuteur"),
    };
    // b[2] and b[3] sit under L1, while b[5] and b[6] sit one and two rows under L2, which lists
    // them in the other order. Without dedup all four are linked.
    const auto& b = siblings;
    cases.push_back({"ATutorOfTwoPupilsIsLinkedTwice",
                     linking(false),
                     b,
                     {linkedHeader(), linked(b[2], b[1]), linked(b[3], b[1]), linked(b[5], b[4]),
                      linked(b[6], b[4])}});
    // With dedup, b[5] and b[6] repeat T1 and T2 and are dropped. The links made to L1 in the
    // higher rows stay.
    cases.push_back({"DuplicatesAfterLinkingKeepTheFirstPupil",
                     linking(true),
                     b,
                     {linkedHeader(), linked(b[2], b[1]), linked(b[3], b[1])}});

    // Connection markers: only ">>>>" at the very start counts as a used account.
    const Rows logins = {
        kHeader,
        account(1, "A", "Eleve", ">>>>01/09/2023"),
        account(2, "B", "Eleve", ""),
        account(3, "C", "Eleve", "jamais >>>>"),
        account(4, "D", "Eleve", ">>>"),
        account(5, "E", "Eleve", ">>>>"),
    };
    // Never keeps B (empty), C (mark not at the start) and D (only three >), and drops A and E.
    // Already keeps exactly the reverse. Linking is on, but with the None profile it adds nothing.
    const auto& l = logins;
    cases.push_back({"NeverConnectedDropsUsedAccounts",
                     settingsOf(EntProfile::None, true, kNever, false),
                     l,
                     {l[0], l[2], l[3], l[4]}});
    cases.push_back({"AlreadyConnectedDropsTheRestAnEmptyCellIncluded",
                     settingsOf(EntProfile::None, true, kAlready, false),
                     l,
                     {l[0], l[1], l[5]}});

    // Repeated identifiers: the first row of each stays; accounts without an identifier repeat
    // nobody and all stay.
    const Rows repeats = {
        kHeader,
        account(1, "A", "Eleve"),
        account(2, "A", "Enseignant"),
        account(3, "A", "Tuteur"),
        account(4, "", "Eleve"),
        account(5, "B", "Eleve"),
        account(6, "", "Personnel"),
        account(7, "A", "Eleve"),
    };
    // d[4] and d[6] both have empty identifiers and both stay. Of the four A rows only d[1] stays.
    const auto& d = repeats;
    cases.push_back({"TheInitialDialogChoicesOnlyRemoveRepeatedIdentifiers",
                     settingsOf(EntProfile::None, true, kAll, true),
                     d,
                     {d[0], d[1], d[4], d[5], d[6]}});
    // The Teachers profile first leaves only d[2] of the A rows. Having no earlier A left, it
    // survives dedup.
    cases.push_back({"DuplicatesAreRemovedAfterTheProfilePass",
                     settingsOf(EntProfile::Teachers, true, kAll, true),
                     d,
                     {d[0], d[2]}});
    // The duplicate pass comes last: a first row dropped by an earlier pass spares its repeat.
    const Rows spared = {
        kHeader,
        account(1, "A", "Eleve", ""),
        account(2, "A", "Eleve", kUsed),
        account(3, "B", "Enseignant"),
        account(4, "B", "Eleve"),
    };
    // The profile pass drops spared[3] and the connection pass drops spared[1], whose cell is
    // empty. Dedup then sees spared[2] as the first A and spared[4] as the first B, so both stay.
    cases.push_back({"RepeatsAreJudgedOnlyAmongTheRowsTheOtherPassesKept",
                     settingsOf(EntProfile::Pupils, true, kAlready, true),
                     spared,
                     {spared[0], spared[2], spared[4]}});
    cases.push_back(
        {"DuplicatesStayWhenNotAskedToGo", settingsOf(EntProfile::None, true, kAll, false), d, d});

    // An export cut short after column 6: the missing columns read as empty text, the three
    // added columns land at 7, 8 and 9.
    const Rows shortExport = {
        {"0", "RNE", "UID", "Identifiant", "Profil", "Pr\xE9nom", "Nom"}, // Prénom
        {"1", "R", "L1", "lou", "Eleve", "Lou", "Roy"},
        {"2", "R", "", "ana", "Tuteur", "Ana", "Roy"},
        {"3", "R", "T1", "max", "Tuteur", "Max", "Roy"},
    };
    // Columns 10 and 11 are missing, so Lou lists two empty guardians. Ana, with an empty
    // identifier right below, links to Lou; Max with T1 does not.
    cases.push_back({"AShortExportLinksOnlyEmptyIdentifiers",
                     linking(),
                     shortExport,
                     {{"0", "RNE", "UID", "Identifiant", "Profil", "Pr\xE9nom", "Nom", "Nom eleve",
                       "Pr\xE9nom eleve", "UID eleve"}, // Prénom, Prénom eleve
                      {"2", "R", "", "ana", "Tuteur", "Ana", "Roy", "Roy", "Lou", "L1"}}});
    // Column 8 is missing and reads as empty, so no account counts as used and only the header is
    // left.
    cases.push_back({"AShortExportHasNoUsedAccount",
                     settingsOf(EntProfile::None, true, kAlready, false),
                     shortExport,
                     {shortExport[0]}});

    return cases;
}

class EntFilterCases : public testing::TestWithParam<EntCase> {};

// The expected rows are padded to one width. The grid must match them cell for cell and also have
// exactly that many rows and columns, so trailing empty columns left behind would fail.
TEST_P(EntFilterCases, LeavesTheExpectedTable) {
    const EntCase& c = GetParam();
    TableGrid grid = GridOf(c.input);
    RecordingFeedback progress;
    FilterEntTable(grid, c.settings, progress);
    const Rows expected = padded(c.expected);
    EXPECT_EQ(RowsOf(grid), expected);
    EXPECT_EQ(grid.rowCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(grid.colCount(), static_cast<int>(expected.front().size()));
}

INSTANTIATE_TEST_SUITE_P(Ent, EntFilterCases, testing::ValuesIn(entCases()),
                         [](const auto& info) { return info.param.name; });

// Progress: the maximum is set and the bar shown whatever the settings; the connection pass
// starts its own count over the rows the profile pass left.
struct ProgressCase {
    std::string name;
    EntFilterSettings settings;
    std::vector<std::string> expected;
};

class EntFilterProgress : public testing::TestWithParam<ProgressCase> {};

// Six rows including the header. The profile pass steps over the five rows below it, and after a
// Teachers pass four rows are left for the connection pass (header, E1 and both E2).
// RecordingFeedback notes each progress call as text.
TEST_P(EntFilterProgress, ReportsOnTheLoadBar) {
    const Rows input = {
        kHeader,
        account(1, "E1", "Enseignant", ""),
        account(2, "L1", "Eleve", kUsed, "T1", ""),
        account(3, "T1", "Tuteur", kUsed),
        account(4, "E2", "Enseignant", kUsed),
        account(5, "E2", "Enseignant", kUsed),
    };
    TableGrid grid = GridOf(input);
    RecordingFeedback progress;
    FilterEntTable(grid, GetParam().settings, progress);
    EXPECT_EQ(progress.calls, GetParam().expected);
}

// Read together, the cases show that the first maximum is the full row count and is always
// followed by show. A connection pass sets its own maximum and shows again. The duplicate pass
// adds no call.
INSTANTIATE_TEST_SUITE_P(
    Ent, EntFilterProgress,
    testing::Values(ProgressCase{"NoPassStillShowsTheBar",
                                 settingsOf(EntProfile::None, true, kAll, true),
                                 {"max 6", "show"}},
                    ProgressCase{"ProfilePassCountsUpAsItWalksUp",
                                 profileOnly(EntProfile::Teachers),
                                 {"max 6", "show", "pos 1", "pos 2", "pos 3", "pos 4", "pos 5"}},
                    ProgressCase{"LinkingCountsLikeTheProfilePass",
                                 linking(),
                                 {"max 6", "show", "pos 1", "pos 2", "pos 3", "pos 4", "pos 5"}},
                    ProgressCase{"ConnectionPassCountsTheRowsLeftToIt",
                                 settingsOf(EntProfile::Teachers, false, kAlready, true),
                                 {"max 6", "show", "pos 1", "pos 2", "pos 3", "pos 4", "pos 5",
                                  "max 4", "show", "pos 1", "pos 2", "pos 3"}},
                    ProgressCase{"ConnectionPassAloneStartsOverAtTheSameCount",
                                 settingsOf(EntProfile::None, false, kNever, false),
                                 {"max 6", "show", "max 6", "show", "pos 1", "pos 2", "pos 3",
                                  "pos 4", "pos 5"}}),
    [](const auto& info) { return info.param.name; });

// A lone header gives no position call from either pass, yet the connection pass still sets its
// maximum of 1 and shows.
TEST(EntFilter, AHeaderOnlyExportReportsItsOneRow) {
    TableGrid grid = GridOf({kHeader});
    RecordingFeedback progress;
    FilterEntTable(grid, settingsOf(EntProfile::Tutors, true, kNever, true), progress);
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"max 1", "show", "max 1", "show"}));
}

/// A random export: families of a pupil and its tutors among other accounts, few identifiers
/// so that they repeat, near-miss profile texts, empty cells, a varying number of columns, text
/// stored outside the extent, and random fixed rows, fixed columns and current cell.
TableGrid randomExport(std::mt19937& rng) {
    // Picks uniformly from a list, which must not be empty because from.size() - 1 would wrap.
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
    };
    // True with a probability of percent in 100: for example, chance(15) holds for 15 of the 100
    // values 0 to 99.
    auto chance = [&](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
    };
    // The empty identifier and only seven others make repeats and empty matches frequent.
    const std::vector<std::string> uids = {"", "u1", "u2", "u3", "u4", "u5", "u6", "u7"};
    const std::vector<std::string> odd = {"Enseignant", "Personnel", "Tuteur ", "tuteur",
                                          "Eleve ",     "",          "Autre"};
    const std::vector<std::string> marks = {"", ">>>>03/10/2023", ">>>>", ">>>", "x>>>>"};
    // The widths decide which columns exist. With 5 there is no name, connection or guardian
    // column, with 9 there is no guardian, with 11 there is only guardian 1, and with 14 there are
    // extra columns past 12.
    const int columns =
        std::vector<int>{5, 7, 9, 11, 12, 14}[std::uniform_int_distribution<size_t>(0, 5)(rng)];

    Rows rows;
    auto addRow = [&](const std::string& profile, const std::string& uid, const std::string& g1,
                      const std::string& g2) {
        // put drops cells past the chosen width, so a narrow export simply lacks the later
        // columns.
        std::vector<std::string> row(static_cast<size_t>(columns));
        row[0] = std::to_string(rows.size());
        auto put = [&](size_t c, const std::string& text) {
            if (c < row.size()) {
                row[c] = text;
            }
        };
        put(1, chance(50) ? "x" : "");
        put(2, uid);
        put(3, "c3");
        put(4, profile);
        put(5, "p" + std::to_string(rows.size()));
        put(6, "n" + std::to_string(rows.size()));
        put(8, pick(marks));
        put(10, g1);
        put(11, g2);
        put(12, "c12");
        rows.push_back(row);
    };
    // In 15 runs out of 100 the header looks like a pupil with random guardians, so it can act as
    // the pupil of the tutors below it.
    if (chance(15)) {
        addRow("Eleve", "h", pick(uids), pick(uids)); // a header that looks like a pupil
    } else {
        addRow("Profil", "UID", "R1", "R2");
    }
    // Rows are added until there are more than accounts. A family can overshoot this, and accounts
    // = 0 leaves the header alone.
    const int accounts = std::uniform_int_distribution<int>(0, 24)(rng);
    while (static_cast<int>(rows.size()) <= accounts) {
        if (chance(45)) {
            const std::string t1 = pick(uids);
            const std::string t2 = pick(uids);
            addRow("Eleve", pick(uids), t1, t2);
            const int tutors = std::uniform_int_distribution<int>(0, 3)(rng);
            for (int k = 0; k < tutors; ++k) {
                // In 70 cases out of 100 the tutor's identifier is one the pupil lists; otherwise
                // it is random and rarely links.
                const std::string uid = chance(70) ? (chance(50) ? t1 : t2) : pick(uids);
                addRow(chance(85) ? "Tuteur" : pick(odd), uid, pick(uids), "");
            }
        } else {
            addRow(chance(30) ? "Tuteur" : pick(odd), pick(uids), pick(uids), pick(uids));
        }
    }
    TableGrid grid = GridOf(rows);
    if (chance(40)) {
        // Text beyond the last column, which a widening may reveal and row moves must leave;
        // in a narrow export the passes read it, so it may mark a used account or repeat an
        // identifier.
        for (int k = 0; k < 4; ++k) {
            // Each write lands in an existing row, 0 to 4 columns past the extent.
            const int r = std::uniform_int_distribution<int>(0, grid.rowCount() - 1)(rng);
            const int c = grid.colCount() + std::uniform_int_distribution<int>(0, 4)(rng);
            grid.setCell(c, r, chance(50) ? "out" + std::to_string(k) : pick(marks) + pick(uids));
        }
    }
    if (chance(20)) {
        // Text 0 to 2 rows below the last row, in one of the first four columns.
        grid.setCell(std::uniform_int_distribution<int>(0, 3)(rng),
                     grid.rowCount() + std::uniform_int_distribution<int>(0, 2)(rng), "below");
    }
    if (grid.rowCount() > 1 && chance(50)) {
        // One or two fixed rows, but always at least one scrolling row.
        grid.setFixedRows(chance(70) ? 1 : std::min(2, grid.rowCount() - 1));
    }
    if (chance(30)) {
        grid.setFixedCols(1);
    }
    // The current cell is placed anywhere inside the extent, so its position after the deletions
    // can be compared.
    grid.setCurrentCell(std::uniform_int_distribution<int>(0, grid.colCount() - 1)(rng),
                        std::uniform_int_distribution<int>(0, grid.rowCount() - 1)(rng));
    return grid;
}

EntFilterSettings randomSettings(std::mt19937& rng) {
    // below(n) is uniform over 0 to n-1. Listing Tutors twice gives it 2 chances in 7, linking is
    // on 3 times in 4 and dedup 2 times in 3.
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const EntProfile profiles[] = {EntProfile::None,
                                   EntProfile::Teachers,
                                   EntProfile::NonTeachingStaff,
                                   EntProfile::TeachersAndStaff,
                                   EntProfile::Pupils,
                                   EntProfile::Tutors,
                                   EntProfile::Tutors};
    const EntConnection connections[] = {kAll, kNever, kAlready};
    return settingsOf(profiles[below(7)], below(4) != 0, connections[below(3)], below(3) != 0);
}

// Prints the settings as numbers, then each row with its cells separated by |. It is added to
// every failure message together with the seed.
std::string describe(const TableGrid& grid, const EntFilterSettings& settings) {
    std::string text = "profile " + std::to_string(static_cast<int>(settings.Profile)) + " link " +
                       std::to_string(settings.LinkTutors) + " connection " +
                       std::to_string(static_cast<int>(settings.Connection)) + " dedup " +
                       std::to_string(settings.RemoveDuplicateUids) + "\n";
    for (const auto& row : RowsOf(grid)) {
        for (const auto& cell : row) {
            text += cell + "|";
        }
        text += "\n";
    }
    return text;
}

// The parameter is the row deletion that FilterEntByHand uses to remove one row at a time.
class EntFilterOracle : public testing::TestWithParam<DeleteRow> {};

TEST_P(EntFilterOracle, MatchesThePassesAppliedOneDeletionAtATime) {
    // Each seed starts its own generator, and the settings are drawn after the export from it, so
    // a failing seed rebuilds the same case.
    for (unsigned seed = 1; seed <= 4000; ++seed) {
        std::mt19937 rng(seed);
        const TableGrid input = randomExport(rng);
        const EntFilterSettings settings = randomSettings(rng);
        TableGrid expected = input;
        TableGrid actual = input;
        RecordingFeedback expectedProgress;
        RecordingFeedback actualProgress;
        FilterEntByHand(expected, settings, expectedProgress, GetParam());
        FilterEntTable(actual, settings, actualProgress);

        const std::string what = "seed " + std::to_string(seed) + "\n" + describe(input, settings);
        // Fixed rows, fixed columns, the current cell and the progress calls must all agree, not
        // just the text.
        ASSERT_EQ(actual.rowCount(), expected.rowCount()) << what;
        ASSERT_EQ(actual.colCount(), expected.colCount()) << what;
        ASSERT_EQ(actual.fixedRows(), expected.fixedRows()) << what;
        ASSERT_EQ(actual.fixedCols(), expected.fixedCols()) << what;
        ASSERT_EQ(actual.currentCol(), expected.currentCol()) << what;
        ASSERT_EQ(actual.currentRow(), expected.currentRow()) << what;
        ASSERT_EQ(actualProgress.calls, expectedProgress.calls) << what;
        // Beyond the extent too: stored text must stay where single deletions leave it.
        for (int r = 0; r < input.rowCount() + 3; ++r) {
            for (int c = 0; c < expected.colCount() + 6; ++c) {
                ASSERT_EQ(actual.cell(c, r), expected.cell(c, r))
                    << what << "cell " << c << "," << r;
            }
        }
    }
}

// A school of a few thousand accounts: the rows kept, the pupils and the identifiers are looked
// ahead of the row at hand, and the table of identifiers fills far past its first slots, which
// the small random exports never reach.
TEST(EntFilterAtScale, MatchesThePassesOnASchoolOfThousandsOfAccounts) {
    // A fixed seed builds the same export on every run. About one identifier in ten is empty, and
    // the rest come from 1500 values, so repeats occur.
    std::mt19937 rng(15);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto uid = [&] { return below(10) == 0 ? std::string() : "U" + std::to_string(below(1500)); };
    const std::vector<std::string> connections = {kUsed, "", ">>>", ">>>>"};
    Rows rows = {kHeader};
    // Families can end 1 or 2 rows past 4000.
    while (rows.size() < 4000) {
        const int n = static_cast<int>(rows.size());
        if (below(2) == 0) {
            const std::string g1 = uid();
            const std::string g2 = uid();
            rows.push_back(account(n, uid(), "Eleve", kUsed, g1, g2));
            for (int k = below(3); k > 0; --k) {
                // One tutor in five gets a random identifier; the others take one of the two the
                // pupil lists.
                const std::string tutor = below(5) == 0 ? uid() : below(2) == 0 ? g1 : g2;
                rows.push_back(account(static_cast<int>(rows.size()), tutor, "Tuteur",
                                       connections[static_cast<size_t>(below(4))]));
            }
        } else {
            rows.push_back(account(n, uid(), below(2) == 0 ? "Enseignant" : "Personnel",
                                   connections[static_cast<size_t>(below(4))]));
        }
    }
    const TableGrid input = GridOf(rows);
    // Linking with only used accounts, the connection pass alone, and linking with every account;
    // dedup is on in all three.
    for (const EntFilterSettings& settings : {settingsOf(EntProfile::Tutors, true, kAlready, true),
                                              settingsOf(EntProfile::None, false, kNever, true),
                                              settingsOf(EntProfile::Tutors, true, kAll, true)}) {
        TableGrid expected = input;
        TableGrid actual = input;
        RecordingFeedback expectedProgress;
        RecordingFeedback actualProgress;
        FilterEntByHand(expected, settings, expectedProgress, &DeleteGridRow);
        FilterEntTable(actual, settings, actualProgress);
        // Guards against a pass that empties the table and would then match trivially.
        ASSERT_GT(actual.rowCount(), 100);
        EXPECT_EQ(RowsOf(actual), RowsOf(expected));
        EXPECT_EQ(actualProgress.calls, expectedProgress.calls);
    }
}

// Runs the random comparison once with each deletion function. The test names come from the
// parameter's index.
INSTANTIATE_TEST_SUITE_P(Ent, EntFilterOracle,
                         testing::Values(&DeleteGridRow, &DeleteRowCellByCell),
                         [](const auto& info) {
                             return info.index == 0 ? "DeleteGridRow" : "CellByCell";
                         });

} // namespace
