// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a table from a file on disk as the window does: the user-list header row, the ENT
// question and filter, renumbering, read failures, and "Ajouter entête".
#include "load/TableLoad.h"
#include "platform/JumelixError.h"
#include "support/RecordingFeedback.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

/// A fresh temporary folder (removed with its content at the end) where files are written at
/// paths relative to it.
class TempFolder {
public:
    // path_ is initialised from folder_, so folder_ must stay declared before path_; swapping the
    // two fields would read a TempDir that is not yet constructed.
    TempFolder() : path_(folder_.path()) {}

    /// Writes a file at a path relative to the folder, making the folders on the way.
    std::string write(const std::string& relative, const std::string& bytes) const {
        // Nested names such as "ENT-Identifiants/x.csv" need their folders made first. Binary mode
        // with truncation writes the CRLF endings and single accented bytes exactly as given.
        const std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write throws here, so a test never goes on to load a file that is not
        // on disk.
        if (!out) {
            throw std::runtime_error("cannot write " + file.string());
        }
        return file.string();
    }
    // Only builds the path and creates nothing; the failure cases use it for files that must stay
    // absent.
    [[nodiscard]] std::string file(const std::string& relative) const {
        return (path_ / relative).string();
    }

private:
    TempDir folder_;
    std::filesystem::path path_;
};

/// Answers the ENT question and counts how often it was asked.
struct EntAnswer {
    // An empty answer acts as cancelling the question, and the load then runs unfiltered. The
    // callback captures this, so the EntAnswer must outlive the call that uses it.
    std::optional<EntFilterSettings> answer;
    int asked = 0;
    AskEntSettings callback() {
        return [this] {
            ++asked;
            return answer;
        };
    }
};

// Duplicate removal is off, so in the tests using this, only the profile decides which rows are
// dropped.
EntFilterSettings teachersOnly() {
    EntFilterSettings settings;
    settings.Profile = EntProfile::Teachers;
    settings.RemoveDuplicateUids = false;
    return settings;
}

struct Loaded {
    TableGrid grid;
    Names names;
};

// Each call gets a fresh grid and its own RecordingFeedback, whose events are not looked at.
// OnePixelPerByte makes every fitted width in these tests come out as 7 plus the byte length of
// the widest cell in the column.
Loaded load(const std::string& path, EntAnswer& ent) {
    Loaded loaded;
    RecordingFeedback feedback;
    loaded.names = LoadTableFromFile(loaded.grid, path, feedback, ent.callback(), OnePixelPerByte);
    return loaded;
}

// A user list comes without a header line; its fields get six fixed names, as many as it has.
struct UserListCase {
    std::string name;
    std::string content;
    Rows expected;
    Names names;
};

class TableLoadUserList : public testing::TestWithParam<UserListCase> {};

// The file sits in a sub-folder, so the user-list mark is found in the file name of a longer path.
// The ENT question must never be asked.
TEST_P(TableLoadUserList, GetsTheSixNamesAsFarAsItsColumnsGo) {
    const TempFolder folder;
    EntAnswer ent;
    const Loaded loaded = load(folder.write("classes/usersNT.txt", GetParam().content), ent);
    EXPECT_EQ(RowsOf(loaded.grid), GetParam().expected);
    EXPECT_EQ(loaded.names, GetParam().names);
    EXPECT_EQ(ent.asked, 0);
}

// Six fields get all six fixed names, four get only the first four. With eight fields, the first
// line gives the last two names and also stays data row 1, so "extra" and "more" show twice.
INSTANTIATE_TEST_SUITE_P(
    TableLoad, TableLoadUserList,
    testing::Values(
        UserListCase{"SixFields",
                     "6A;Dupont;Jean;101;jdupont;srv1\r\n5B;Roy;L\xE9o;102;lroy;srv1\r\n",
                     {{"0", "Classe", "Nom", "Pr\xE9nom", "Numero", "id_Magret", "serveur"},
                      {"1", "6A", "Dupont", "Jean", "101", "jdupont", "srv1"},
                      {"2", "5B", "Roy", "L\xE9o", "102", "lroy", "srv1"}}, // Prénom, Léo
                     {"Classe", "Nom", "Pr\xE9nom", "Numero", "id_Magret", "serveur"}},
        UserListCase{
            "FourFields",
            "6A;Dupont;Jean;101\r\n",
            {{"0", "Classe", "Nom", "Pr\xE9nom", "Numero"}, {"1", "6A", "Dupont", "Jean", "101"}},
            {"Classe", "Nom", "Pr\xE9nom", "Numero"}},
        UserListCase{
            "EightFieldsKeepTheFirstLineAsTheLastTwoNames",
            "6A;Dupont;Jean;101;jdupont;srv1;extra;more\r\n5B;Roy;Max;102;mroy;srv1;x;y\r\n",
            {{"0", "Classe", "Nom", "Pr\xE9nom", "Numero", "id_Magret", "serveur", "extra", "more"},
             {"1", "6A", "Dupont", "Jean", "101", "jdupont", "srv1", "extra", "more"},
             {"2", "5B", "Roy", "Max", "102", "mroy", "srv1", "x", "y"}},
            {"Classe", "Nom", "Pr\xE9nom", "Numero", "id_Magret", "serveur", "extra", "more"}}),
    [](const auto& info) { return info.param.name; });

// The four-field file gives five columns, the number column plus four. Widening to seven shows
// that row 0 still holds the other two fixed names while row 1 has nothing there.
TEST(TableLoad, UserListNamesBeyondTheLastColumnStayStoredButUnseen) {
    const TempFolder folder;
    EntAnswer ent;
    Loaded loaded = load(folder.write("usersNT.txt", "6A;Dupont;Jean;101\r\n"), ent);
    ASSERT_EQ(loaded.grid.colCount(), 5);
    loaded.grid.setColCount(7);
    EXPECT_EQ(loaded.grid.cell(5, 0), "id_Magret");
    EXPECT_EQ(loaded.grid.cell(6, 0), "serveur");
    EXPECT_EQ(loaded.grid.cell(5, 1), "");
}

// Worked widths: column 1 holds "Classe" (6 bytes) over "6A", giving 13. Column 5 holds
// "id_Magret" (9) over "a", giving 16. Column 0 holds only one-byte numbers, giving 8.
TEST(TableLoad, UserListRowsAreNumberedAndWidthsFittedWithTheNewHeader) {
    const TempFolder folder;
    EntAnswer ent;
    const Loaded loaded = load(folder.write("usersNT.txt", "6A;Li;Jo;1;a;s\r\n"), ent);
    EXPECT_EQ(loaded.grid.cell(0, 1), "1");
    EXPECT_EQ(loaded.grid.colWidth(1), 7 + 6); // "Classe"
    EXPECT_EQ(loaded.grid.colWidth(5), 7 + 9); // "id_Magret"
    EXPECT_EQ(loaded.grid.colWidth(0), 7 + 1);
}

// The mark is an exact, case-sensitive piece of the whole path, folders included.
struct PathCase {
    // userList expects the fixed header row to be added; entExport expects the ENT question to be
    // asked exactly once.
    std::string name;
    std::string relative;
    bool userList;
    bool entExport;
};

class TableLoadPathMarks : public testing::TestWithParam<PathCase> {};

// The file has three lines: a header and two data rows, one of them a teacher. A user list adds a
// header row, giving 4. The teachers filter then drops the single "Eleve" row, taking one away. A
// plain file stays at 3 rows.
TEST_P(TableLoadPathMarks, DecideTheHooks) {
    const TempFolder folder;
    EntAnswer ent;
    ent.answer = teachersOnly();
    const std::string content = "a;b;c;Profil\r\n1;2;3;Enseignant\r\n4;5;6;Eleve\r\n";
    const Loaded loaded = load(folder.write(GetParam().relative, content), ent);
    const bool headerAdded = loaded.grid.cell(1, 0) == "Classe";
    EXPECT_EQ(headerAdded, GetParam().userList);
    EXPECT_EQ(ent.asked, GetParam().entExport ? 1 : 0);
    const int rowsRead = GetParam().userList ? 4 : 3;
    EXPECT_EQ(loaded.grid.rowCount(), GetParam().entExport ? rowsRead - 1 : rowsRead);
}

// "usersNT.txt" counts even as part of a folder name, and "ENT-Identifiants" counts inside a
// longer file name. Any change of case, or a blank in place of the hyphen, loses the mark.
INSTANTIATE_TEST_SUITE_P(
    TableLoad, TableLoadPathMarks,
    testing::Values(PathCase{"UserListName", "usersNT.txt", true, false},
                    PathCase{"UserListMarkInAFolderName", "usersNT.txt.d/liste.csv", true, false},
                    PathCase{"UserListNameInLowerCase", "usersnt.txt", false, false},
                    PathCase{"UserListNameCapitalised", "UsersNT.txt", false, false},
                    PathCase{"UserListExtensionInCapitals", "usersNT.TXT", false, false},
                    PathCase{"EntFolder", "ENT-Identifiants/export.csv", false, true},
                    PathCase{"EntMarkInsideAFileName", "2023-ENT-Identifiants-college.csv", false,
                             true},
                    PathCase{"EntFolderInLowerCase", "ent-identifiants/export.csv", false, false},
                    PathCase{"EntMarkInAnotherCase", "ENT-identifiants.csv", false, false},
                    PathCase{"EntMarkWithABlank", "ENT Identifiants.csv", false, false},
                    PathCase{"PlainFile", "export.csv", false, false}),
    [](const auto& info) { return info.param.name; });

// A name given relative to the working folder is judged by its full path: run from inside the
// export's folder, the marks in the folders above still count.
TEST(TableLoad, MarksInTheFoldersAboveARelativeNameCount) {
    // userFile sits inside a folder named usersNT.txt, so only its folder carries the mark.
    const TempFolder folder;
    const std::string content = "a;b;c;Profil\r\n1;2;3;Enseignant\r\n4;5;6;Eleve\r\n";
    const std::string entFile = folder.write("ENT-Identifiants/export.csv", content);
    const std::string userFile = folder.write("usersNT.txt/liste.csv", content);
    const auto before = std::filesystem::current_path();
    struct Case {
        std::string file;
        bool userList;
        bool entExport;
    };
    for (const Case& c : {Case{entFile, false, true}, Case{userFile, true, false}}) {
        const std::filesystem::path file(c.file);
        // The working folder is process-wide. It is moved into the file's folder so that the load
        // gets a bare file name and must resolve the full path to find the marks.
        std::filesystem::current_path(file.parent_path());
        EntAnswer ent;
        ent.answer = teachersOnly();
        const Loaded loaded = load(file.filename().string(), ent);
        // It is restored before the checks, so a failing expectation does not leave the process
        // inside a folder that TempDir removes.
        std::filesystem::current_path(before);
        EXPECT_EQ(ent.asked, c.entExport ? 1 : 0) << c.file;
        EXPECT_EQ(loaded.grid.cell(1, 0) == "Classe", c.userList) << c.file;
    }
}

// An ENT export whose rows the filter thins out: the load numbers what is left from 1 and fits
// the widths over it.
const char* const kSmallExport = "RNE;UID;Identifiant;Profil;Pr\xE9nom;Nom\r\n"
                                 "R;E1;ens1;Enseignant;Marie;Lef\xE8vre\r\n"
                                 "R;L1;eleve-au-nom-tres-long;Eleve;Lucas;Martin\r\n"
                                 "R;E2;ens2;Enseignant;Karim;Benali\r\n"
                                 "R;T1;tut1;Tuteur;Sophie;Martin\r\n"
                                 "R;E3;ens3;Enseignant;Emma;Petit\r\n";

// Of the five data lines in kSmallExport, three are teachers; they are kept and renumbered 1 to 3.
// Column 3 fits to "Identifiant" (11 bytes) because the 22-byte pupil login is gone before the
// widths are fitted. The last feedback event must be "hide".
TEST(TableLoad, EntFilterRunsOnOkThenRowsAreRenumberedAndWidthsFitted) {
    const TempFolder folder;
    EntAnswer ent;
    ent.answer = teachersOnly();
    RecordingFeedback feedback;
    TableGrid grid;
    const Names names =
        LoadTableFromFile(grid, folder.write("ENT-Identifiants/x.csv", kSmallExport), feedback,
                          ent.callback(), OnePixelPerByte);
    EXPECT_EQ(RowsOf(grid), (Rows{{"0", "RNE", "UID", "Identifiant", "Profil", "Pr\xE9nom", "Nom"},
                                  {"1", "R", "E1", "ens1", "Enseignant", "Marie", "Lef\xE8vre"},
                                  {"2", "R", "E2", "ens2", "Enseignant", "Karim", "Benali"},
                                  {"3", "R", "E3", "ens3", "Enseignant", "Emma", "Petit"}}));
    EXPECT_EQ(names, (Names{"RNE", "UID", "Identifiant", "Profil", "Pr\xE9nom", "Nom"}));
    EXPECT_EQ(grid.colWidth(3), 7 + 11); // "Identifiant", not the deleted pupil's login
    ASSERT_FALSE(feedback.events.empty());
    EXPECT_EQ(feedback.events.back(), "hide");
}

// The callback takes a snapshot of the feedback events at the moment of asking. Starting with
// "show" and ending with "hide" means the bar was shown for the read and hidden before the
// question. It returns nullopt, as on cancel.
TEST(TableLoad, TheReadsBarIsHiddenBeforeTheEntQuestionComes) {
    const TempFolder folder;
    RecordingFeedback feedback;
    std::vector<std::string> callsWhenAsked;
    const AskEntSettings ask = [&]() -> std::optional<EntFilterSettings> {
        callsWhenAsked = feedback.events;
        return std::nullopt;
    };
    TableGrid grid;
    LoadTableFromFile(grid, folder.write("ENT-Identifiants/x.csv", kSmallExport), feedback, ask,
                      OnePixelPerByte);
    ASSERT_FALSE(callsWhenAsked.empty());
    EXPECT_EQ(callsWhenAsked.front(), "show");
    EXPECT_EQ(callsWhenAsked.back(), "hide");
}

// Pupil L1 names T1 in the R1 column. Only the tutor row survives, and it gets three extra names
// at the end. Its cells carry the pupil's Nom, Prénom and UID: Martin, Lucas, L1. That makes 15
// cells: the number column, eleven fields and three added.
TEST(TableLoad, LinkedTutorsBringTheirThreeColumnsIntoTheFieldNames) {
    const TempFolder folder;
    EntAnswer ent;
    ent.answer = EntFilterSettings{EntProfile::Tutors, true, EntConnection::All, true};
    const std::string content = "RNE;UID;Id;Profil;Pr\xE9nom;Nom;Classe;Connexion;N;R1;R2\r\n"
                                "R;L1;lm;Eleve;Lucas;Martin;4A;;;T1;\r\n"
                                "R;T1;sm;Tuteur;Sophie;Martin;;;;;\r\n";
    const Loaded loaded = load(folder.write("ENT-Identifiants/x.csv", content), ent);
    EXPECT_EQ(loaded.names,
              (Names{"RNE", "UID", "Id", "Profil", "Pr\xE9nom", "Nom", "Classe", "Connexion", "N",
                     "R1", "R2", "Nom eleve", "Pr\xE9nom eleve", "UID eleve"}));
    EXPECT_EQ(RowsOf(loaded.grid)[1],
              (std::vector<std::string>{"1", "R", "T1", "sm", "Tuteur", "Sophie", "Martin", "", "",
                                        "", "", "", "Martin", "Lucas", "L1"}));
}

// Unfiltered, the grid keeps the header and all five data rows, six rows in total. The last row is
// numbered "5", and the long pupil login stays at column 3, row 2.
TEST(TableLoad, CancellingTheEntQuestionLoadsTheExportUnfiltered) {
    const TempFolder folder;
    EntAnswer ent; // no settings: "Annuler"
    const Loaded loaded = load(folder.write("ENT-Identifiants/x.csv", kSmallExport), ent);
    EXPECT_EQ(ent.asked, 1);
    EXPECT_EQ(loaded.grid.rowCount(), 6);
    EXPECT_EQ(loaded.grid.cell(3, 2), "eleve-au-nom-tres-long");
    EXPECT_EQ(loaded.grid.cell(0, 5), "5");
    EXPECT_EQ(loaded.names.size(), 6U);
}

TEST(TableLoad, APathWithBothMarksGetsItsHeaderRowBeforeTheFilter) {
    // The first line is a pupil: once it has become data row 1 the teachers filter drops it.
    const TempFolder folder;
    EntAnswer ent;
    ent.answer = teachersOnly();
    const std::string content = "4A;L1;lm;Eleve;Lucas;Martin;x7\r\n"
                                "-;E1;ml;Enseignant;Marie;Lef\xE8vre;y7\r\n";
    // The path holds both marks: the fixed header row is added, then the question is asked once.
    // The seventh name "x7" comes from the pupil line, which the filter then drops.
    const Loaded loaded = load(folder.write("ENT-Identifiants/usersNT.txt", content), ent);
    EXPECT_EQ(ent.asked, 1);
    EXPECT_EQ(RowsOf(loaded.grid),
              (Rows{{"0", "Classe", "Nom", "Pr\xE9nom", "Numero", "id_Magret", "serveur", "x7"},
                    {"1", "-", "E1", "ml", "Enseignant", "Marie", "Lef\xE8vre", "y7"}}));
}

// A file that cannot be read ends the load and nothing else runs. One that cannot even be
// opened leaves the grid as it was; one that opens and fails leaves it emptied.
struct FailureCase {
    // make chooses what is put at the path. An empty message accepts any error text. gridKept says
    // whether the grid must come back untouched.
    std::string name;
    std::string relative;
    enum { Absent, EmptyFile, Folder } make;
    std::string message;
    bool gridKept;
};

class TableLoadFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(TableLoadFailure, KeepsOrEmptiesTheGridAndAsksNothing) {
    const TempFolder folder;
    // Absent cases create nothing. The Folder case writes a file inside a folder and trims
    // "/inside.csv", so the path names a folder that exists.
    std::string path = folder.file(GetParam().relative);
    if (GetParam().make == FailureCase::EmptyFile) {
        path = folder.write(GetParam().relative, "");
    } else if (GetParam().make == FailureCase::Folder) {
        path = folder.write(GetParam().relative + "/inside.csv", "a;b\r\n");
        path.resize(path.size() - std::string("/inside.csv").size());
    }
    TableGrid grid;
    grid.setColCount(4);
    grid.setRowCount(5);
    grid.setCell(2, 3, "old");
    // The cell at column 7 lies beyond the four columns. After an emptying failure, widening to
    // eight columns checks that this stored cell was cleared too.
    grid.setCell(7, 1, "stored beyond");
    grid.setFixedRows(1);
    EntAnswer ent;
    // Default settings are set so that a question asked by mistake would let a filter run; asked
    // must still be 0.
    ent.answer = EntFilterSettings{};
    RecordingFeedback feedback;
    std::string message = "(no error)";
    try {
        LoadTableFromFile(grid, path, feedback, ent.callback(), OnePixelPerByte);
    } catch (const JumelixError& error) {
        message = error.what();
    }
    if (GetParam().message.empty()) {
        EXPECT_NE(message, "(no error)");
    } else {
        EXPECT_EQ(message, GetParam().message);
    }
    EXPECT_EQ(ent.asked, 0);
    // A kept grid also means no feedback event at all, so the progress bar was never shown.
    if (GetParam().gridKept) {
        EXPECT_EQ(grid.colCount(), 4);
        EXPECT_EQ(grid.rowCount(), 5);
        EXPECT_EQ(grid.fixedRows(), 1);
        EXPECT_EQ(grid.cell(2, 3), "old");
        EXPECT_TRUE(feedback.events.empty());
        return;
    }
    // An emptied grid is a single empty cell with no fixed row. Re-widening shows that the old
    // cells, and any user-list header, are gone.
    EXPECT_EQ(RowsOf(grid), (Rows{{""}}));
    EXPECT_EQ(grid.fixedRows(), 0);
    grid.setColCount(8);
    grid.setRowCount(5);
    EXPECT_EQ(grid.cell(2, 3), "");
    EXPECT_EQ(grid.cell(7, 1), "");
    EXPECT_EQ(grid.cell(1, 0), ""); // no user-list header either
}

// The blank-containing name holds both marks, yet a missing file or a folder there stops the load
// before either hook runs. A missing folder gives a different message than a missing file. Only
// the empty file, which opens and then fails, empties the grid.
INSTANTIATE_TEST_SUITE_P(
    TableLoad, TableLoadFailure,
    testing::Values(FailureCase{"MissingFile", "ENT-Identifiants usersNT.txt", FailureCase::Absent,
                                "Fichier introuvable", true},
                    FailureCase{"MissingFolder", "absent/usersNT.txt", FailureCase::Absent,
                                "Nom de fichier incorrect", true},
                    FailureCase{"Folder", "ENT-Identifiants usersNT.txt", FailureCase::Folder, "",
                                true},
                    FailureCase{"EmptyFile", "ENT-Identifiants/usersNT.txt", FailureCase::EmptyFile,
                                "", false}),
    [](const auto& info) { return info.param.name; });

TEST(TableLoad, AHeaderOnlyFileGivesNoDataRowAndOneNamePerField) {
    const TempFolder folder;
    EntAnswer ent;
    // A header line alone becomes row 0, numbered "0", with no data row; its three fields give the
    // three names.
    const Loaded loaded = load(folder.write("entete.csv", "Nom;Pr\xE9nom;Classe\r\n"), ent);
    EXPECT_EQ(RowsOf(loaded.grid), (Rows{{"0", "Nom", "Pr\xE9nom", "Classe"}}));
    EXPECT_EQ(loaded.names, (Names{"Nom", "Pr\xE9nom", "Classe"}));
}

// "Ajouter entête".
TEST(TableLoadAddHeader, TheHeaderLineBecomesRowOneUnderGenericNames) {
    const TempFolder folder;
    EntAnswer ent;
    Loaded loaded = load(folder.write("sans-entete.csv", "6A;Dupont;Jean\r\n5B;Roy;Max\r\n"), ent);
    // The generic names go in as row 0, and the former header line moves down to data row 1.
    // Widths are refitted: column 3 gets "champ_3", 7 bytes, giving 14.
    const Names names = AddGenericHeader(loaded.grid, OnePixelPerByte);
    EXPECT_EQ(names, (Names{"champ_1", "champ_2", "champ_3"}));
    EXPECT_EQ(RowsOf(loaded.grid), (Rows{{"0", "champ_1", "champ_2", "champ_3"},
                                         {"1", "6A", "Dupont", "Jean"},
                                         {"2", "5B", "Roy", "Max"}}));
    EXPECT_EQ(loaded.grid.colWidth(3), 7 + 7); // "champ_3"
}

TEST(TableLoadAddHeader, PressedTwiceTheFirstNamesBecomeRowOne) {
    const TempFolder folder;
    EntAnswer ent;
    Loaded loaded = load(folder.write("sans-entete.csv", "6A;Dupont\r\n"), ent);
    AddGenericHeader(loaded.grid, OnePixelPerByte);
    // The second press pushes the first generic row down to row 1. The names stay one per data
    // column, so they do not grow.
    const Names names = AddGenericHeader(loaded.grid, OnePixelPerByte);
    EXPECT_EQ(names, (Names{"champ_1", "champ_2"}));
    EXPECT_EQ(
        RowsOf(loaded.grid),
        (Rows{{"0", "champ_1", "champ_2"}, {"1", "champ_1", "champ_2"}, {"2", "6A", "Dupont"}}));
}

TEST(TableLoadAddHeader, NamesReachTwoDigitColumns) {
    TableGrid grid;
    grid.setColCount(13);
    // Thirteen columns give twelve names, because column 0 is the number column. The numbers run
    // past 9 without padding.
    const Names names = AddGenericHeader(grid, OnePixelPerByte);
    ASSERT_EQ(names.size(), 12U);
    EXPECT_EQ(names[9], "champ_10");
    EXPECT_EQ(names[11], "champ_12");
}

TEST(TableLoadAddHeader, OnANeverLoadedGridGivesTwoRowsAndNoName) {
    // A default grid has only the number column, so no name is made. The grid still gets row 0 and
    // a row numbered "1", and column 0 fits to a one-byte number.
    TableGrid grid;
    const Names names = AddGenericHeader(grid, OnePixelPerByte);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(RowsOf(grid), (Rows{{""}, {"1"}}));
    EXPECT_EQ(grid.colWidth(0), 7 + 1);
}

} // namespace
