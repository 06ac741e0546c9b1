// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/DecisionsFile.h"
#include "merge/DecisionsReplay.h"
#include "merge/ManualMerge.h"
#include "merge/ResultRows.h"
#include "platform/JumelixError.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// kTop is a version-1 header line followed by a second line of column titles. Cases append
// decision lines after it, and the reader counts only the lines that follow these two.
const std::string kTop = std::string(kBom) + "D\u00e9cisions de Jumelix;version;1\r\n" +
                         "D\u00e9cision;Mani\u00e8re;Date;...\r\n";

// Each row keeps its own field names ("Nom" in table 1, "NOM" in table 2), and the first-name
// values differ only in case. No identifiers are set here, so the compared values alone make the
// pair.
Decision sample(Verdict verdict, DecidedBy how, std::string name1, std::string name2) {
    Decision decision;
    decision.verdict = verdict;
    decision.how = how;
    // A fixed timestamp makes the written bytes the same on every run and lets the tests search
    // for it literally.
    decision.when = "2025-09-03T10:15:00";
    decision.row1.compared = {{"Nom", std::move(name1)}, {"Pr\xE9nom", "Jean"}}; // Prénom
    decision.row2.compared = {{"NOM", std::move(name2)}, {"PRENOM", "JEAN"}};
    return decision;
}

// Serialises through a TextSink into a string, so tests compare bytes without a file. Damaged
// lines passed in are written back unchanged, as the damaged-lines test checks.
std::string written(const DecisionList& list, const std::vector<std::string>& damaged = {}) {
    std::string bytes;
    TextSink sink(bytes);
    WriteDecisions(list, damaged, sink);
    return bytes;
}

TEST(DecisionsFile, WritesUtf8WithSignatureSemicolonsAndCrLfAndReadsItBack) {
    DecisionList list;
    // Cells holding the separator, a quote, an accent (é in Windows-1252) and a line feed.
    Decision tricky = sample(Verdict::SamePerson, DecidedBy::Hand, "Du;pont \"Le\"", "L\xE9on\nX");
    // The two rows get different numbers of identifiers (two against one), and the round trip must
    // keep both lists as they are.
    tricky.row1.identifiers = {{"INE", "123"}, {"Login", "jd"}};
    tricky.row2.identifiers = {{"UID", "u9"}};
    list.add(tricky);
    list.add(sample(Verdict::DifferentPeople, DecidedBy::RefusedSuggestion, "Roux", "ROUX"));
    const std::string bytes = written(list);
    // Asserted first so the searches below never run on output that lacks the expected header.
    ASSERT_TRUE(bytes.starts_with(std::string(kBom) + "D\u00e9cisions de Jumelix;version;1\r\n"));
    // Each compared field is written as table-1 name, value, table-2 name, value. Cells holding
    // ';', '"' or a line feed are quoted, with inner quotes doubled. The Windows-1252 é byte comes
    // out in UTF-8.
    EXPECT_NE(bytes.find("\r\nm\u00eame personne;\u00e0 la main;2025-09-03T10:15:00;Nom;"
                         "\"Du;pont \"\"Le\"\"\";NOM;\"L\u00e9on\nX\";Pr\u00e9nom;Jean;"),
              std::string::npos);
    // Both the verdict and the way it was taken are written as French words, not as numbers.
    EXPECT_NE(bytes.find("\r\npersonnes diff\u00e9rentes;proposition refus\u00e9e;"),
              std::string::npos);
    const DecisionsRead read = ReadDecisions(bytes);
    EXPECT_TRUE(read.canRewrite());
    EXPECT_TRUE(read.damagedLines.empty());
    // Equality with the originals shows that reading turns the UTF-8 text back into the
    // Windows-1252 bytes the rows were built with.
    EXPECT_EQ(read.decisions.all(), list.all());
    // Rewriting what was read gives the same bytes, so a read-then-save cycle does not churn the
    // file.
    EXPECT_EQ(written(read.decisions), bytes);
}

TEST(DecisionsFile, ALaterDecisionOnTheSamePairReplacesTheEarlier) {
    DecisionList list;
    // "Dupont"/"DUPONT" here and in again below compare equal as a pair even though the verdict
    // and the way differ.
    list.add(sample(Verdict::SamePerson, DecidedBy::Hand, "Dupont", "DUPONT"));
    list.add(sample(Verdict::SamePerson, DecidedBy::Hand, "Roux", "ROUX"));
    Decision again =
        sample(Verdict::DifferentPeople, DecidedBy::RefusedSuggestion, "Dupont", "DUPONT");
    again.when = "2025-09-10T08:00:00";
    list.add(again);
    // Roux is now first: a replacement drops the earlier entry and appends the later one at the
    // end, rather than updating it in place.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.all()[0].row1.compared[0].value, "Roux");
    EXPECT_EQ(list.all()[1], again);
    // With identifiers on both rows, the pair is the identifiers': a corrected spelling is the
    // same pair.
    Decision byId = sample(Verdict::SamePerson, DecidedBy::Hand, "Dupond", "DUPOND");
    byId.row1.identifiers = {{"INE", "1"}};
    byId.row2.identifiers = {{"UID", "a"}};
    list.add(byId);
    Decision corrected = byId;
    // Only the table-2 spelling changes. The identifiers are unchanged, so the list still holds 3
    // entries and the last one is replaced.
    corrected.row2.compared[0].value = "DUPONT";
    list.add(corrected);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.all()[2], corrected);
}

TEST(DecisionsFile, HandWrittenLinesThatCannotBeReadAreKeptAndCounted) {
    // The date written with a space instead of 'T' and the way "question" are both accepted forms.
    const std::string good = "m\u00eame personne;question;2025-09-03 10:15:00;Nom;Dupont;NOM;"
                             "DUPONT\r\n";
    struct Case {
        const char* what;
        std::string line;
    };
    // Each case breaks exactly one rule of a decision line; what names the case for the failure
    // message.
    const std::vector<Case> damaged{
        {"unknown verdict", "peut-\u00eatre;\u00e0 la main;2025-09-03T10:15:00;Nom;A;NOM;A"},
        {"unknown way", "m\u00eame personne;au hasard;2025-09-03T10:15:00;Nom;A;NOM;A"},
        {"bad date", "m\u00eame personne;question;3/9/2025;Nom;A;NOM;A"},
        {"value without a field name", "m\u00eame personne;question;2025-09-03T10:15:00;;A;NOM;A"},
        {"field of one table only", "m\u00eame personne;question;2025-09-03T10:15:00;Nom;A;;"},
        {"no key at all", "m\u00eame personne;question;2025-09-03T10:15:00"},
        {"character outside Windows-1252", "m\u00eame personne;question;2025-09-03T10:15:00;"
                                           "Nom;\u4e2d;NOM;A"},
        {"cells past the last column", "m\u00eame personne;question;2025-09-03T10:15:00;Nom;A;"
                                       "NOM;A;;;;;;;;;;;;;;;;;;;;;;;;;extra"},
    };
    // Each damaged line sits between two good ones, after an empty line, so one bad line must not
    // stop the lines after it from being read.
    for (const Case& c : damaged) {
        const DecisionsRead read = ReadDecisions(kTop + good + "\r\n" + c.line + "\r\n" + good);
        EXPECT_EQ(read.decisions.size(), 1u) << c.what;
        // 3 counts the two good lines and the damaged one. Neither the empty line nor the two
        // header lines is counted, and the empty line is not reported as damaged.
        EXPECT_EQ(read.lines, 3) << c.what;
        ASSERT_EQ(read.damagedLines.size(), 1u) << c.what;
        // The damaged line is kept verbatim, without its line end.
        EXPECT_EQ(read.damagedLines[0], c.line) << c.what;
        // Writing back keeps the damaged line as it was: nothing the user wrote is lost.
        EXPECT_NE(written(read.decisions, read.damagedLines).find("\r\n" + c.line + "\r\n"),
                  std::string::npos)
            << c.what;
    }
    // No signature, LF alone and the trailing empty cells dropped: still read.
    const DecisionsRead plain =
        ReadDecisions("D\u00e9cisions de Jumelix;version;1\nx\n" + good.substr(0, good.size() - 2));
    // The second line here is just "x", so in these cases the reader never checks the text of the
    // column-title line.
    ASSERT_EQ(plain.decisions.size(), 1u);
    // Comparing the whole NamedValue checks that the table-2 field name is read from its own cell
    // and not taken from table 1.
    EXPECT_EQ(plain.decisions.all()[0].row2.compared[0], (NamedValue{"NOM", "DUPONT"}));
}

TEST(DecisionsFile, QuotedCellsAreReadAsASpreadsheetWritesThem) {
    // The verdict, way, date and table-1 field name are fixed, so each case varies only the cells
    // from the table-1 value on.
    const std::string start = "m\u00eame personne;question;2025-09-03T10:15:00;Nom;";
    struct Case {
        const char* what;
        std::string rest; // from the table-1 value on, line end included
        std::string value1;
        std::string value2;
    };
    // A quoted CR LF stays inside the value, a quote in an unquoted cell is literal, text after a
    // closing quote is appended ("A"B gives AB), and a last line without a line end is still read.
    const std::vector<Case> cases{
        {"quoted last cell, CR LF", "A;NOM;\"B;C\"\r\n", "A", "B;C"},
        {"quoted last cell, LF", "A;NOM;\"B\"\n", "A", "B"},
        {"quoted line feed and CR", "\"A\r\nB\";NOM;C\r\n", "A\r\nB", "C"},
        {"doubled quotes", "\"\"\"A\"\"\";NOM;\"\"\r\n", "\"A\"", ""},
        {"quote inside a plain cell", "A\"B;NOM;C\r\n", "A\"B", "C"},
        {"text after the closing quote", "\"A\"B;NOM;C\r\n", "AB", "C"},
        {"no line end", "A;NOM;\"B\"", "A", "B"},
    };
    for (const Case& c : cases) {
        const DecisionsRead read = ReadDecisions(kTop + start + c.rest);
        ASSERT_EQ(read.decisions.size(), 1u) << c.what;
        const Decision& decision = read.decisions.all()[0];
        EXPECT_EQ(decision.row1.compared[0].value, c.value1) << c.what;
        EXPECT_EQ(decision.row2.compared[0].value, c.value2) << c.what;
    }
}

TEST(DecisionsFile, ANewerVersionOrAnotherTextIsReadAsNothingAndNotRewritten) {
    // The decision line here is valid for version 1, yet nothing is read once the version is
    // newer.
    const DecisionsRead newer =
        ReadDecisions("D\u00e9cisions de Jumelix;version;2\r\nh\r\nm\u00eame personne;question;"
                      "2025-09-03T10:15:00;Nom;A;NOM;A\r\nautre chose\r\n");
    EXPECT_EQ(newer.newerVersion, 2);
    // lines still counts the two lines after the header pair (the decision and "autre chose"),
    // even though neither is parsed.
    EXPECT_EQ(newer.lines, 2);
    EXPECT_EQ(newer.decisions.size(), 0u);
    // A newer version cannot be rewritten, just like the texts below that are not decisions files.
    EXPECT_FALSE(newer.canRewrite());
    // The three texts are an empty text, a table's header line, and a header whose version is not
    // a number.
    for (const std::string& text : {std::string(), std::string("Nom;Pr\xE9nom\r\n"),
                                    std::string("D\u00e9cisions de Jumelix;version;x\r\n")}) {
        const DecisionsRead read = ReadDecisions(text);
        EXPECT_TRUE(read.notDecisions) << text;
        EXPECT_FALSE(read.canRewrite()) << text;
    }
}

TEST(DecisionsFile, FilesThatCannotBeReadFailWithAFrenchMessage) {
    TempDir dir;
    // An absent file reads as empty and rewritable; the compacting test shows a save then creates
    // it.
    EXPECT_EQ(ReadDecisionsFile(dir.file("absent.csv")).decisions.size(), 0u);
    EXPECT_TRUE(ReadDecisionsFile(dir.file("absent.csv")).canRewrite());
    // A folder given as the path fails, and the message collected by ErrorOf names it as a folder
    // ("dossier").
    EXPECT_NE(ErrorOf([&] { (void)ReadDecisionsFile(dir.path()); }).find("dossier"),
              std::string::npos);
    // Many megabytes of bytes without a line: not read past the start.
    const std::string garbage(8 << 20, '\x9F');
    // 8 << 20 is 8,388,608 bytes of one value with no line end, and it must be judged "not
    // decisions" from its start.
    WriteBytes(dir.file("garbage.csv"), garbage);
    EXPECT_TRUE(ReadDecisionsFile(dir.file("garbage.csv")).notDecisions);
}

// ---- Saving while another program writes the file

/// A decisions file holding these decisions.
std::string fileOf(const std::vector<Decision>& decisions) {
    // Building through DecisionList means a repeated pair in decisions ends up written once.
    DecisionList list;
    for (const Decision& decision : decisions) {
        list.add(decision);
    }
    return written(list);
}

/// Another program's way of adding a decision: a line appended to the file as it stands.
void appendLine(const std::string& path, const std::string& surname) {
    DecisionList one;
    // The surname goes in the table-1 compared value, which is what surnamesIn reads back.
    one.add(sample(Verdict::DifferentPeople, DecidedBy::Question, surname, "X"));
    const std::string whole = written(one);
    // The last line of a one-decision file is that decision.
    const size_t start = whole.rfind("\r\n", whole.size() - 3) + 2;
    // start points just past the CR LF that ends the header lines, because the search from
    // size()-3 skips the file's own final CR LF. The appended text keeps its CR LF, so the file
    // still ends with a line end.
    WriteBytes(path, ReadBytes(path) + whole.substr(start));
}

std::vector<std::string> surnamesIn(const std::string& path) {
    // Collects the table-1 first compared value of each decision, in file order.
    std::vector<std::string> names;
    // Held for the loop: the list lives in what was read.
    const DecisionsRead read = ReadDecisionsFile(path);
    for (const Decision& decision : read.decisions.all()) {
        names.push_back(decision.row1.compared[0].value);
    }
    return names;
}

TEST(DecisionsFile, ASaveKeepsWhatAnotherProgramWritesWhileItRuns) {
    TempDir dir;
    const std::string path = dir.file("d.csv");
    WriteBytes(path, fileOf({sample(Verdict::SamePerson, DecidedBy::Hand, "Roux", "ROUX")}));
    // This read is taken before appendLine runs, so it is stale by the time the save starts.
    DecisionsRead read = ReadDecisionsFile(path);
    // Written once before the save reads the file again, then once while the new content is
    // made: neither may be lost, and ours is added to both.
    appendLine(path, "Avant");
    int writes = 0;
    // The callback runs each time new content is made. Only its first call appends, standing for
    // another program writing while the save is under way.
    const DecisionsSaved saved = SaveDecisionsFile(
        path, std::move(read),
        {sample(Verdict::SamePerson, DecidedBy::AcceptedSuggestion, "Ours", "OURS")}, [&] {
            if (writes++ == 0) {
                appendLine(path, "Pendant");
            }
        });
    EXPECT_EQ(saved, DecisionsSaved::Written);
    EXPECT_EQ(writes, 2); // the first new content was dropped and made again
    const std::vector<std::string> names = surnamesIn(path);
    // The order expected: the original line, the two appended lines as the file holds them, then
    // the saved decision last.
    EXPECT_EQ(names, (std::vector<std::string>{"Roux", "Avant", "Pendant", "Ours"}));
    // Only d.csv remains, so the save leaves no other file in the folder.
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"d.csv"});
}

TEST(DecisionsFile, ASaveGivesUpOnAFileThatNeverStopsChangingAndLeavesItAsWritten) {
    TempDir dir;
    const std::string path = dir.file("d.csv");
    WriteBytes(path, fileOf({sample(Verdict::SamePerson, DecidedBy::Hand, "Roux", "ROUX")}));
    int writes = 0;
    const std::string message = ErrorOf([&] {
        (void)SaveDecisionsFile(path, ReadDecisionsFile(path),
                                {sample(Verdict::SamePerson, DecidedBy::Hand, "Ours", "OURS")},
                                [&] { appendLine(path, "Autre" + std::to_string(writes++)); });
    });
    EXPECT_NE(message.find("sans cesse"), std::string::npos) << message;
    // More than one write shows the save tried again before failing.
    EXPECT_GT(writes, 1);
    // Every line the other program wrote is there; ours is not, nothing beside the file.
    const std::vector<std::string> names = surnamesIn(path);
    // 1 counts Roux; each callback added one line.
    EXPECT_EQ(names.size(), 1u + static_cast<size_t>(writes));
    EXPECT_EQ(std::count(names.begin(), names.end(), "Ours"), 0);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"d.csv"});
}

TEST(DecisionsFile, ASaveWithNothingNewLeavesACompactFileUntouchedAndCompactsTheOthers) {
    TempDir dir;
    const std::string path = dir.file("d.csv");
    const Decision roux = sample(Verdict::SamePerson, DecidedBy::Hand, "Roux", "ROUX");
    const std::string compact = fileOf({roux});
    // By hand, with LF line ends: read the same, and left as the user wrote it.
    std::string byHand = compact;
    // Erasing the CR of each CR LF leaves at on the LF, so the next search starts past it and each
    // pair is handled once.
    for (size_t at = 0; (at = byHand.find("\r\n", at)) != std::string::npos;) {
        byHand.erase(at, 1);
    }
    WriteBytes(path, byHand);
    // Nothing new and no repeated pair means AlreadyThere, and the bytes stay as written, LF line
    // ends included.
    EXPECT_EQ(SaveDecisionsFile(path, ReadDecisionsFile(path), {}), DecisionsSaved::AlreadyThere);
    EXPECT_EQ(ReadBytes(path), byHand);
    // The same pair twice: written again, once.
    WriteBytes(path, compact + compact.substr(compact.rfind("\r\n", compact.size() - 3) + 2));
    ASSERT_EQ(ReadDecisionsFile(path).lines, 2);
    EXPECT_EQ(SaveDecisionsFile(path, ReadDecisionsFile(path), {}), DecisionsSaved::Written);
    // The repeated pair is written once, and the file comes back to the compact CR LF form.
    EXPECT_EQ(ReadBytes(path), compact);
    // No file yet: made, even with nothing to add.
    const std::string fresh = dir.file("new.csv");
    // A missing file is written even with no decisions, and it then reads as a rewritable file.
    EXPECT_EQ(SaveDecisionsFile(fresh, ReadDecisionsFile(fresh), {}), DecisionsSaved::Written);
    EXPECT_TRUE(ReadDecisionsFile(fresh).canRewrite());
    EXPECT_TRUE(ReadDecisionsFile(fresh).print.has_value());
}

// ---- Replay

const std::vector<FieldItem> kItems1{{"Nom", true}, {"Pr\xE9nom", true}, {"INE", true}};
// Every field of both tables is ticked, so merged rows carry all three fields.
const std::vector<FieldItem> kItems2{{"NOM", true}, {"PRENOM", true}, {"UID", true}};

// Column 0 holds row numbers, and row 0 is the header. Durand and Martin meet no exact partner in
// table 2, while Dupont and Roux are merged by the run.
Rows table1Rows() {
    return {{"0", "Nom", "Pr\xE9nom", "INE"}, // Prénom
            {"1", "Dupont", "Jean", "i1"},
            {"2", "Martin",
             "L\xE9"
             "a",
             "i2"}, // Léa
            {"3", "Durand", "Paul", "i3"},
            {"4", "Roux", "Anne", "i4"}};
}

// DUPONT JEAN and Dupont Jean are the two candidates of the run's ambiguity. MARTIN LEO, Durant
// and Girard are left over after the run.
Rows table2Rows() {
    return {{"0", "NOM", "PRENOM", "UID"}, {"1", "DUPONT", "JEAN", "u1"},
            {"2", "Dupont", "Jean", "u2"}, {"3", "MARTIN", "LEO", "u3"},
            {"4", "Durant", "Paul", "u4"}, {"5", "ROUX", "ANNE", "u5"},
            {"6", "Girard", "Luc", "u6"}};
}

// Gathers the input grids, the three output grids and the decision fields of one run. Columns 1
// and 2 are compared on both sides, and ids name the identifier columns.
struct MergedTables {
    TableGrid table1;
    TableGrid table2;
    TableGrid merged;
    TableGrid unmerged1;
    TableGrid unmerged2;
    DecisionFields fields;
    MergedTables(const Rows& rows1, const Rows& rows2, std::vector<int> ids1 = {},
                 std::vector<int> ids2 = {})
        : table1(GridOf(rows1)), table2(GridOf(rows2)),
          fields(DecisionFieldsOf(table1, table2, {1, 2, 0, 0}, {1, 2, 0, 0}, ids1, ids2)) {}
    // Both RunMerge and ResultHistory act through this on the object's own output grids, as the
    // replay test shows when history changes what tables() returns.
    MergeResults results() { return {merged, unmerged1, unmerged2}; }
    void merge(const ResolveAmbiguity& resolve) {
        RunMerge(MergeInputs{table1, table2, {1, 2, 0, 0}, {1, 2, 0, 0}, kItems1, kItems2, {}},
                 results(), resolve, OnePixelPerByte);
    }
    // Takes a snapshot of the three outputs as Rows, so runs can be compared with ==.
    [[nodiscard]] std::vector<Rows> tables() const {
        return {RowsOf(merged), RowsOf(unmerged1), RowsOf(unmerged2)};
    }
};

// The fallback resolver given to replay.resolver: it takes the first candidate whenever no
// remembered answer applies.
std::optional<int> first(int, std::span<const int> candidates, QuestionNumber) {
    return candidates.front();
}

/// The first run, as a user would take it: the ambiguity answered with the second candidate,
/// Durand paired with Durant by hand, Martin refused for MARTIN LEO. Returns the decisions.
DecisionList decideByHand(MergedTables& run) {
    DecisionList decisions;
    // Each ambiguity is recorded as a Question decision for the second candidate, and the same row
    // is returned so the run pairs them.
    run.merge([&](int row1, std::span<const int> candidates, QuestionNumber) {
        decisions.add(DecisionAbout(Verdict::SamePerson, DecidedBy::Question, run.fields,
                                    run.table1, row1, run.table2, candidates[1]));
        return std::optional<int>(candidates[1]);
    });
    // Leftovers: Martin, Durand | DUPONT JEAN, MARTIN LEO, Durant, Girard.
    decisions.add(DecisionAbout(Verdict::DifferentPeople, DecidedBy::RefusedSuggestion, run.fields,
                                run.unmerged1, 1, run.unmerged2, 2));
    // Durand is unmerged1 row 2 and Durant is unmerged2 row 3. Both decisions are made before
    // MergeSelectedRows, because that call removes these rows and shifts the row numbers after
    // them.
    decisions.add(DecisionAbout(Verdict::SamePerson, DecidedBy::Hand, run.fields, run.unmerged1, 2,
                                run.unmerged2, 3));
    EXPECT_TRUE(
        MergeSelectedRows(run.merged, run.unmerged1, 2, run.unmerged2, 3, kItems1, kItems2));
    return decisions;
}

TEST(DecisionReplay, ReplayedDecisionsGiveTheSameTablesAsOneUndoableStep) {
    MergedTables first1(table1Rows(), table2Rows());
    const DecisionList decisions = decideByHand(first1);
    // Through the file, as the next term would.
    const DecisionsRead read = ReadDecisions(written(decisions));
    ASSERT_EQ(read.decisions.size(), 3u);

    MergedTables again(table1Rows(), table2Rows());
    // The replay matches the decisions against the fields of the new run, not the first one.
    DecisionReplay replay(read.decisions, again.fields);
    // Without the remembered answer the first candidate would be taken.
    again.merge(replay.resolver(again.table1, again.table2, first));
    const std::vector<Rows> afterMerge = again.tables();
    // Checks the remaining decisions against what the run left unmerged.
    const DecisionsToApply toApply = replay.thatApply(again.unmerged1, again.unmerged2);
    // One answer was used during the run, one hand merge is to be applied and one refusal is held:
    // apply() totals these to 3.
    EXPECT_EQ(toApply.counts.answers, 1);
    EXPECT_EQ(toApply.counts.merges, 1);
    EXPECT_EQ(toApply.counts.refusals, 1);
    EXPECT_EQ(toApply.counts.noLongerApply, 0);
    EXPECT_EQ(toApply.counts.apply(), 3);
    // The pair unmerged1 row 1 and unmerged2 row 2 is Martin against MARTIN LEO, which was
    // refused. Row 1 on both sides was never decided.
    EXPECT_TRUE(toApply.refuses({1, 2, 70, {}}));
    EXPECT_FALSE(toApply.refuses({1, 1, 70, {}}));
    ResultHistory history(again.results());
    // The result 1 counts the single merge, since the refusal changes no table.
    EXPECT_EQ(ApplyDecisions(history, toApply, kItems1, kItems2), 1);
    EXPECT_EQ(again.tables(), first1.tables());
    EXPECT_EQ(history.undoSteps(), 1u);
    // One undo takes back every applied decision together, restoring the tables as they were right
    // after the run.
    EXPECT_EQ(history.undo(), 1);
    EXPECT_EQ(again.tables(), afterMerge);
}

TEST(DecisionReplay, DecisionsForRowsNoLongerThereOrForOtherFieldsAreCountedNotGuessed) {
    MergedTables first1(table1Rows(), table2Rows());
    DecisionList decisions = decideByHand(first1);
    Decision other = sample(Verdict::SamePerson, DecidedBy::Hand, "Roux", "ROUX");
    // A field name no decision field carries makes this decision count under otherFields.
    other.row1.compared[0].name = "Ville";
    decisions.add(other);
    Rows rows2 = table2Rows();
    // rows2[4] is Durant's row, and column 2 is its first name, so the hand decision about Durant
    // Paul no longer finds its row.
    rows2[4][2] = "Pierre"; // Durant Paul is another person now
    // Table-2 row 2 becomes DUPONT JEAN with its own identifier u2, so the remembered answer
    // matches both candidates and is not used. The fallback picks the first candidate, and answers
    // stays 0.
    rows2[2] = rows2[1];    // both candidates alike: the answer cannot tell them apart
    rows2[2][3] = "u2";
    MergedTables again(table1Rows(), rows2);
    DecisionReplay replay(decisions, again.fields);
    again.merge(replay.resolver(again.table1, again.table2, first));
    const DecisionsToApply toApply = replay.thatApply(again.unmerged1, again.unmerged2);
    EXPECT_EQ(toApply.counts.answers, 0);
    EXPECT_EQ(toApply.counts.merges, 0);
    // The refusal still holds: Martin and MARTIN LEO are both still unmerged and unchanged.
    EXPECT_EQ(toApply.counts.refusals, 1);
    // The question's decision (its table-2 rows are merged) and Durand's.
    EXPECT_EQ(toApply.counts.noLongerApply, 2);
    EXPECT_EQ(toApply.counts.otherFields, 1);
    // No merge is left to apply, so no pair is suggested.
    EXPECT_TRUE(toApply.pairs.empty());
}

TEST(DecisionReplay, IdentifiersCarryADecisionOverACorrectedSpellingButNotOverAnotherName) {
    // Identifiers: INE (column 3) in table 1, UID (column 3) in table 2.
    MergedTables first1(table1Rows(), table2Rows(), {3}, {3});
    const DecisionList decisions = decideByHand(first1);
    struct Case {
        const char* what;
        std::string durant; // the name table 2 now gives Durand's row
        int merges;
        size_t renamed;
    };
    // Durand is i3 and Durant is u4. The first two cases change only the spelling, accents or
    // case, so the identifiers carry the decision. A different surname is reported instead.
    for (const Case& c : {Case{"corrected spelling", "Dhurant", 1, 0},
                          Case{"accents and case", "DUR\xC2NT", 1, 0}, // DURÂNT
                          Case{"another name", "Lefebvre", 0, 1}}) {
        Rows rows2 = table2Rows();
        // Column 1 of rows2[4] is the table-2 surname of Durant's row.
        rows2[4][1] = c.durant;
        MergedTables again(table1Rows(), rows2, {3}, {3});
        DecisionReplay replay(decisions, again.fields);
        again.merge(replay.resolver(again.table1, again.table2, first));
        const DecisionsToApply toApply = replay.thatApply(again.unmerged1, again.unmerged2);
        EXPECT_EQ(toApply.counts.merges, c.merges) << c.what;
        ASSERT_EQ(toApply.counts.renamed.size(), c.renamed) << c.what;
        if (c.renamed > 0) {
            // The entry gives the table-2 identifier, the old surname and first name, and the new
            // ones.
            EXPECT_EQ(toApply.counts.renamed[0], "u4 : Durant Paul \u2192 Lefebvre Paul");
            const auto warnings = DecisionWarnings({}, toApply.counts);
            ASSERT_FALSE(warnings.empty());
            EXPECT_TRUE(warnings[0].starts_with("1 identifiant revient sous un autre nom"));
        } else {
            // The hand merge is suggested as unmerged1 row 2 (Durand) with unmerged2 row 3 (the
            // row now under the new spelling).
            EXPECT_EQ(toApply.pairs, (std::vector<SuggestedPair>{{2, 3, 100, {}}})) << c.what;
        }
    }
}

TEST(DecisionReplay, EmptyOrRepeatedIdentifiersAreNotKeys) {
    MergedTables first1(table1Rows(), table2Rows(), {3}, {3});
    const DecisionList decisions = decideByHand(first1);
    Rows rows2 = table2Rows();
    rows2[4][3] = "u3"; // Durant now shares MARTIN LEO's identifier
    rows2[6][3] = "";   // Girard has none
    MergedTables again(table1Rows(), rows2, {3}, {3});
    DecisionReplay replay(decisions, again.fields);
    again.merge(replay.resolver(again.table1, again.table2, first));
    const DecisionsToApply toApply = replay.thatApply(again.unmerged1, again.unmerged2);
    // 3 counts the two rows now sharing u3 plus Girard's empty identifier; table 1's identifiers
    // stay unique.
    EXPECT_EQ(toApply.counts.unusableIdentifiers2, 3);
    EXPECT_EQ(toApply.counts.unusableIdentifiers1, 0);
    EXPECT_EQ(toApply.counts.merges, 0);
    EXPECT_EQ(toApply.counts.refusals, 0);
    // The hand merge and the refusal both involved a table-2 row whose identifier is now u3, and
    // neither applies.
    EXPECT_EQ(toApply.counts.noLongerApply, 2);
    const auto warnings = DecisionWarnings({}, toApply.counts);
    ASSERT_EQ(warnings.size(), 2u);
    // Only the second warning is checked; it is the one about table 2's identifiers.
    EXPECT_EQ(warnings[1],
              "3 lignes de la table 2 ont un identifiant vide ou r\u00e9p\u00e9t\u00e9 "
              ": il ne sert pas de cl\u00e9");
}

} // namespace
