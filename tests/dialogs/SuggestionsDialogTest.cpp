// SPDX-License-Identifier: GPL-3.0-or-later
// The "Correspondances proposées" dialog driven as a user would: which pairs start ticked, ticks
// changed by click and by keyboard, and what "Fusionner" and "Annuler" hand back.
#include "app/Unit4.h"
#include "support/ModalDriver.h"
#include "support/ModelTesters.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

// Builds a grid from ragged rows: the row count is set once, and the column count is raised to at
// least each row's width as the rows are read, so rows of 3 and 5 cells give at least 5 columns.
// Cells past a shorter row's end are never written. setCell takes the column first, then the row.
TableGrid GridOfRows(const std::vector<std::vector<std::string>>& rows) {
    TableGrid grid;
    grid.setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        grid.setColCount(std::max(grid.colCount(), static_cast<int>(rows[r].size())));
        for (size_t c = 0; c < rows[r].size(); ++c)
            grid.setCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
    }
    return grid;
}

// The leftovers of the example merge: Durand Élodie has one sure partner (É is not folded by
// the exact key); Garçon Anaïs and Martin Léa each fit two rows of table 2.
struct Leftovers {
    // Row 0 is the header, so results count the people from 1. Durand is row 2, Garçon row 3 and
    // Martin row 4. D'Almeida and Roux have no counterpart in table 2.
    TableGrid left = GridOfRows({{"0", "Nom", "Pr\xE9nom"},
                                 {"13", "D'Almeida", "Lu\xEDs"},
                                 {"8", "Durand", "\xC9lodie"},
                                 {"14", "Gar\xE7on", "Ana\xEFs"},
                                 {"3", "Martin",
                                  "L\xE9"
                                  "a"},
                                 {"9", "Roux", "In\xE8s"}});
    // Here DURAND is row 1, the two GARCON rows are 2 and 3, and the two MARTIN rows are 4 and 5.
    // With the left table this gives the five pairs the dialog lists: one for Durand and two each
    // for Garçon and Martin. NGUYEN matches nothing.
    TableGrid right = GridOfRows({{"0", "NOM", "PRENOM"},
                                  {"8", "DURAND", "ELODIE"},
                                  {"12", "GARCON", "ANAIS"},
                                  {"13", "GARCON", "ANAIS"},
                                  {"3", "MARTIN", "LEA"},
                                  {"4", "MARTIN", "LEA"},
                                  {"15", "NGUYEN", "MINH"}});
    // The compared columns are 1 and 2 (last and first name). ChooseWhile passes this one value
    // for both tables because both keep their names there.
    SlotColumns fields{1, 2, 0, 0};
};

// ChooseSuggestions blocks in the dialog's own modal loop, so the user's steps are scheduled first
// and run from inside that loop. The result is empty when the dialog is cancelled and holds the
// ticked pairs when it is merged.
std::optional<std::vector<SuggestedPair>> ChooseWhile(TSuggestionsDlg& dialog,
                                                      const Leftovers& tables,
                                                      std::function<void(TSuggestionsDlg&)> user) {
    WhenModalShown([&dialog, user = std::move(user)](QWidget& modal) {
        // The window the timer found must be this dialog and not some other modal window.
        QCOMPARE(&modal, &dialog);
        user(dialog);
        // A failed QCOMPARE or QVERIFY inside user returns only from user. This line still runs
        // and rejects the dialog, so ChooseSuggestions returns and the failure is reported instead
        // of the test waiting.
        if (dialog.isVisible())
            dialog.reject();
    });
    return dialog.ChooseSuggestions(tables.left, tables.right, tables.fields, tables.fields);
}

// Reads the check state of column 0 of the given list row. Only Qt::Checked counts, so a partly
// checked box reads as unticked.
bool Ticked(TSuggestionsDlg& dialog, int row) {
    return dialog.Pairs->data(dialog.Pairs->index(row, 0), Qt::CheckStateRole).toInt() ==
           Qt::Checked;
}

} // namespace

// QTest runs each private slot as a test function in the order they are declared.
class SuggestionsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void listsBestFirstWithSurePairsTicked();
    void ticksChangeByClickAndByKeyboard();
    // Supplies the rows for cancellingGivesNothing: QTest runs that function once per row added
    // here, with byEscape fetched from the row.
    void cancellingGivesNothing_data();
    void cancellingGivesNothing();
    void tenThousandLeftoversOpen();
    void aBirthDateFoundCanBeLeftOut();
};

// Only the Durand pair scores high enough to start ticked: it scores 99 and leads the list.
// Merging with the other rows left unticked returns exactly that one pair.
void SuggestionsDialogTest::listsBestFirstWithSurePairsTicked() {
    TSuggestionsDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const Leftovers tables;
    const auto chosen = ChooseWhile(dialog, tables, [](TSuggestionsDlg& shown) {
        SuggestionsModel& model = *shown.Pairs;
        QCOMPARE(model.rowCount(), 5);
        // Seven columns: the score in 0, a reason in 1, the field detail in 2, table 1's names in
        // 3 and 4, and table 2's names from 5 on. The headers come from each table's own header
        // row.
        QCOMPARE(model.columnCount(), 7);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Détail"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Nom"));
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Prénom"));
        QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("PRENOM"));
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 99);
        QCOMPARE(model.data(model.index(0, 4)).toString(), QStringLiteral("Élodie"));
        QCOMPARE(model.data(model.index(0, 6)).toString(), QStringLiteral("ELODIE"));
        // Élodie and ELODIE differ only in accent and case, and the reason text says so.
        QVERIFY(model.data(model.index(0, 1)).toString().contains(QStringLiteral("accents")));
        // Each field's part, in its column and over every cell of the line.
        const QString detail = model.data(model.index(0, 2)).toString();
        QVERIFY2(detail.startsWith(QStringLiteral("Nom : identique")), qPrintable(detail));
        // The tooltip of a name cell repeats the detail text shown in column 2.
        QCOMPARE(model.data(model.index(0, 5), Qt::ToolTipRole).toString(), detail);
        QVERIFY(Ticked(shown, 0));
        // The count label follows each tick. Toggling row 1 raises it to 2, and toggling again
        // brings it back, so the merge below still returns only Durand.
        QCOMPARE(shown.Counts->text(), QStringLiteral("5 propositions, 1 cochées (score ≥ 95)"));
        QVERIFY(!shown.AlsoCompared->isVisibleTo(&shown)); // no field besides the compared ones
        shown.Pairs->toggle(1);
        QCOMPARE(shown.Counts->text(), QStringLiteral("5 propositions, 2 cochées (score ≥ 95)"));
        shown.Pairs->toggle(1);
        for (int row = 1; row < model.rowCount(); ++row) {
            QVERIFY(model.data(model.index(row, 0)).toInt() < kDefaultAcceptScore);
            QVERIFY(!Ticked(shown, row));
        }
        // Clicking Fusionner closes the dialog, so the reject in ChooseWhile is skipped and
        // ChooseSuggestions returns the ticked pairs.
        QTest::mouseClick(shown.MergeButton, Qt::LeftButton);
    });
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->size(), size_t{1});
    // Rows are counted from each table's header: left row 2 is Durand and right row 1 is DURAND.
    QCOMPARE(chosen->front().row1, 2);
    QCOMPARE(chosen->front().row2, 1);
}

void SuggestionsDialogTest::ticksChangeByClickAndByKeyboard() {
    TSuggestionsDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const Leftovers tables;
    const auto chosen = ChooseWhile(dialog, tables, [](TSuggestionsDlg& shown) {
        QTableView& list = *shown.PairList;
        // Down to the second line, Space ticks it; Space on the first unticks it.
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Space);
        QVERIFY(Ticked(shown, 1));
        QTest::keyClick(&list, Qt::Key_Up);
        QTest::keyClick(&list, Qt::Key_Space);
        QVERIFY(!Ticked(shown, 0));
        // The box of the fourth line ticked as a click on it does.
        shown.Pairs->setData(shown.Pairs->index(3, 0), Qt::Checked, Qt::CheckStateRole);
        QVERIFY(Ticked(shown, 3));
        // Return accepts the dialog as Fusionner does; the non-empty result below shows it merged
        // rather than cancelled.
        QTest::keyClick(&list, Qt::Key_Return);
    });
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->size(), size_t{2});
    QCOMPARE(chosen->at(0).row1, 3); // Garçon Anaïs with the first GARCON ANAIS
    QCOMPARE(chosen->at(0).row2, 2);
    QCOMPARE(chosen->at(1).row1, 4); // Martin Léa with the first MARTIN LEA
    QCOMPARE(chosen->at(1).row2, 4);
}

// Each row runs the cancel test once: once through the Annuler button and once through the Escape
// key.
void SuggestionsDialogTest::cancellingGivesNothing_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Annuler clicked") << false;
    QTest::newRow("Escape") << true;
}

void SuggestionsDialogTest::cancellingGivesNothing() {
    QFETCH(bool, byEscape);
    TSuggestionsDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const Leftovers tables;
    const auto chosen = ChooseWhile(dialog, tables, [byEscape](TSuggestionsDlg& shown) {
        // Escape goes to the table view, which has the focus while the dialog is open.
        if (byEscape)
            QTest::keyClick(shown.PairList, Qt::Key_Escape);
        else
            QTest::mouseClick(shown.CancelButton, Qt::LeftButton);
    });
    QVERIFY(!chosen.has_value());
}

// The dialog must open and merge a large list; each table has 10000 people besides its header.
void SuggestionsDialogTest::tenThousandLeftoversOpen() {
    Leftovers tables;
    tables.left = GridOfRows({{"0", "Nom", "Pr\xE9nom"}});
    tables.right = GridOfRows({{"0", "NOM", "PRENOM"}});
    // Grows both grids after the one-row header, so rows 1 to 10000 exist before their cells are
    // set.
    tables.left.setRowCount(10001);
    tables.right.setRowCount(10001);
    // Names two letters apart from one another, each written with É in table 1 and E in table 2.
    const char* const syllables[] = {"ba", "ce", "di", "fo", "gu", "ha", "je", "ki", "lo", "mu",
                                     "na", "pe", "ri", "so", "tu", "va", "we", "xi", "yo", "zu"};
    for (int r = 1; r <= 10000; ++r) {
        // The four syllable indexes are the base-20 digits of r (r = d0 + 20·d1 + 400·d2 +
        // 8000·d3), so each r gets its own name. For example, r = 21 gives "ce"+"ce"+"ba"+"ba".
        // Each left row can therefore only be the twin of the same right row.
        const std::string name = std::string(syllables[r % 20]) + syllables[(r / 20) % 20] +
                                 syllables[(r / 400) % 20] + syllables[r / 8000];
        tables.left.setCell(1, r, "\xC9" + name); // É
        tables.left.setCell(2, r, "Jean");
        tables.right.setCell(1, r, "E" + name);
        tables.right.setCell(2, r, "JEAN");
    }
    TSuggestionsDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const auto chosen = ChooseWhile(dialog, tables, [](TSuggestionsDlg& shown) {
        // At least one line per twin. Other near names may add more lines.
        QVERIFY(shown.Pairs->rowCount() >= 10000);
        QTest::mouseClick(shown.MergeButton, Qt::LeftButton);
    });
    QVERIFY(chosen.has_value());
    // No tick was changed before merging, so all 10000 twins started ticked, and each came back
    // with the same row number on both sides.
    QCOMPARE(chosen->size(), size_t{10000});
    for (const auto& pair : *chosen)
        QCOMPARE(pair.row1, pair.row2);
}

void SuggestionsDialogTest::aBirthDateFoundCanBeLeftOut() {
    // Compared on the names, both tables hold the birth date: it confirms a compound first name
    // cut short, which the names alone leave unticked (a sister may go by its first part).
    Leftovers tables;
    // Column 3 holds the birth date in both tables, written as day/month/year in table 1 and
    // year-month-day in table 2. Roux Paul and GIRARD PAUL share only a first name and a date-less
    // year, so the checks below allow for extra lines.
    tables.left = GridOfRows({{"0", "Nom", "Pr\xE9nom", "N\xE9(e) le"}, // Prénom, Né(e) le
                              {"1", "Lef\xE8vre", "Marie", "25/06/2012"},
                              {"2", "Roux", "Paul", "03/02/2011"}});
    tables.right = GridOfRows({{"0", "NOM", "PRENOM", "NAISSANCE"},
                               {"1", "LEFEVRE", "MARIE HELENE", "2012-06-25"},
                               {"2", "GIRARD", "PAUL", "2010-11-14"}});
    TSuggestionsDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const auto chosen = ChooseWhile(dialog, tables, [](TSuggestionsDlg& shown) {
        QVERIFY(shown.AlsoCompared->isVisibleTo(&shown));
        // One box per pair of extra columns found in both tables: here only column 3, labelled
        // with both headers.
        QCOMPARE(shown.AlsoBoxes.size(), size_t{1});
        QCheckBox& box = *shown.AlsoBoxes.front();
        QCOMPARE(box.text(), QStringLiteral("Né(e) le ↔ NAISSANCE"));
        QVERIFY(box.isChecked());
        QVERIFY(shown.Pairs->rowCount() >= 1);
        QVERIFY(Ticked(shown, 0));
        // The two differently written dates are reported as identical, and this is what ticks the
        // pair.
        QVERIFY(shown.Pairs->data(shown.Pairs->index(0, 2))
                    .toString()
                    .contains(QStringLiteral("Né(e) le : identique")));
        // Left out, the date no longer counts: the pair is listed again, unticked.
        QTest::mouseClick(&box, Qt::LeftButton);
        QVERIFY(!box.isChecked());
        QVERIFY(shown.Pairs->rowCount() >= 1);
        QCOMPARE(shown.Pairs->data(shown.Pairs->index(0, 4)).toString(), QStringLiteral("Marie"));
        QVERIFY(!Ticked(shown, 0));
        QVERIFY(!shown.Pairs->data(shown.Pairs->index(0, 2))
                     .toString()
                     .contains(QStringLiteral("Né(e) le")));
        // No line is ticked any more, so merging below returns an empty list and not a
        // cancellation.
        QVERIFY(shown.Counts->text().contains(QStringLiteral(", 0 cochées")));
        QTest::mouseClick(shown.MergeButton, Qt::LeftButton);
    });
    QVERIFY(chosen.has_value());
    QVERIFY(chosen->empty());
}

QTEST_MAIN(SuggestionsDialogTest)
#include "SuggestionsDialogTest.moc"
