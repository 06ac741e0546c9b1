// SPDX-License-Identifier: GPL-3.0-or-later
// The "Ambiguïtés" dialog driven through its rows, buttons and keys: which candidate "OK" takes,
// how the current row carries over from one question to the next, and what the grids show.
#include "app/GridView.h"
#include "merge/Unit2.h"
#include "support/ModalDriver.h"
#include "support/ModelTesters.h"
#include "support/TestFiles.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A table laid out as loaded: header row 0, row numbers in column 0, "<tag> r<row> c<col>" in
// the field cells.
TableGrid MakeTable(const std::string& tag, int columns, int dataRows) {
    // Column 0 holds the row numbers and row 0 the field names, so MakeTable("t1", 4, 6) has three
    // field columns and six data rows, with cell(2, 3) reading "t1 r3 c2"; cell (0, 0) is never
    // set.
    TableGrid table;
    table.setColCount(columns);
    table.setRowCount(dataRows + 1);
    // Starts at 1 because column 0 is the row-number column and has no field name.
    for (int c = 1; c < columns; ++c)
        table.setCell(c, 0, tag + " field " + std::to_string(c));
    // Data rows run from 1 to dataRows inclusive, since row 0 is the header.
    for (int r = 1; r <= dataRows; ++r) {
        table.setCell(0, r, std::to_string(r));
        for (int c = 1; c < columns; ++c)
            table.setCell(c, r, tag + " r" + std::to_string(r) + " c" + std::to_string(c));
    }
    return table;
}

// Table 2 has nine data rows, so any candidate list drawn from 1 to 9 points at a real row; it has
// two field columns against three in table 1.
struct Fixture {
    TableGrid table1 = MakeTable("t1", 4, 6);
    TableGrid table2 = MakeTable("t2", 3, 9);
};

// The first `count` candidates of the fixture's table 2, ascending, skipping row 1.
std::vector<int> Candidates(int count) {
    // Candidates(3) gives {2, 3, 4}; any count up to 8 stays inside the fixture's nine rows of
    // table 2.
    std::vector<int> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(2 + i);
    return rows;
}

// Returns the table-2 row number the dialog gave back, or nullopt when it was closed without a
// choice; the question number defaults to the first of one.
std::optional<int> AskWhile(TOKBottomDlg& dialog, const Fixture& tables, int table1Row,
                            const std::vector<int>& candidates,
                            std::function<void(TOKBottomDlg&)> user,
                            QuestionNumber question = {1, 1}) {
    // The handler is armed before ResolveAmbiguity is called, because that call runs the dialog
    // modally and only returns once it has closed, so nothing after it could drive the dialog.
    WhenModalShown([&dialog, user = std::move(user)](QWidget& modal) {
        // Makes sure the modal that came up is this dialog and not some other window.
        QCOMPARE(&modal, &dialog);
        user(dialog);
        // Whatever the user did, the dialog must not stay open and hang the test.
        if (dialog.isVisible())
            dialog.reject();
    });
    return dialog.ResolveAmbiguity(tables.table1, tables.table2, table1Row, candidates, question);
}

// Centre of candidate row `row` (1 = first candidate) of the right grid, in viewport pixels.
QPoint RowCentre(GridView& grid, int row) {
    // The grid's model holds only the candidates, so candidate 1 is model row 0; column 0 is
    // enough to find the row's vertical centre.
    return grid.visualRect(grid.model()->index(row - 1, 0)).center();
}

void ClickRow(GridView& grid, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The click goes to the viewport, which is what receives mouse input in an item view, at the
    // row's centre in viewport coordinates.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, RowCentre(grid, row));
}

void DragRows(GridView& grid, int fromRow, int toRow) {
    // Presses on the start row, then moves one row at a time with the button held, so the view
    // sees every row the drag crosses before the release on the last one.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(grid, fromRow));
    for (int row = fromRow; row != toRow;) {
        // Steps toward toRow whichever way it lies, so the loop ends exactly there; with fromRow
        // equal to toRow no move is sent.
        row += toRow > fromRow ? 1 : -1;
        // A move event carries no changing button but the left one in its held buttons, as a real
        // drag does.
        QMouseEvent move(QEvent::MouseMove, RowCentre(grid, row),
                         grid.viewport()->mapToGlobal(RowCentre(grid, row)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &move);
    }
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(grid, toRow));
}

bool RowHighlighted(GridView& grid, int row) {
    // Takes the same 1-based candidate number as RowCentre and converts it to a model row.
    return grid.selectionModel()->isRowSelected(row - 1, QModelIndex());
}

// Every text the grid shows that its column is too narrow for, measured in the font it is
// drawn in, as "text (needs N, has M)"; empty when all show whole.
QStringList TextsCut(GridView& grid) {
    QStringList cut;
    const QAbstractItemModel& model = *grid.model();
    // Each text is measured in the font it is drawn in against its section's full width, with no
    // allowance for padding.
    auto check = [&cut](const QString& text, const QFont& font, int room) {
        const int needed = QFontMetrics(font).horizontalAdvance(text);
        if (needed > room)
            cut << QString("%1 (needs %2, has %3)").arg(text).arg(needed).arg(room);
    };
    for (int col = 0; col < model.columnCount(); ++col) {
        // A column header and every cell below it share the one section width.
        const int room = grid.horizontalHeader()->sectionSize(col);
        check(model.headerData(col, Qt::Horizontal).toString(), grid.horizontalHeader()->font(),
              room);
        for (int row = 0; row < model.rowCount(); ++row)
            check(model.index(row, col).data().toString(), grid.font(), room);
    }
    // Row labels are checked against the width of the vertical header, which all rows share.
    for (int row = 0; row < model.rowCount(); ++row)
        check(model.headerData(row, Qt::Vertical).toString(), grid.verticalHeader()->font(),
              grid.verticalHeader()->width());
    return cut;
}

// Twins and their near namesakes: table 2 lists its columns in another order and has one that
// table 1 lacks. Row 1 of table 1 has the four table-2 rows as candidates.
struct Twins {
    // Row 1 of table 1 and row 1 of table 2 are the same pupil; row 2 differs only in first name,
    // row 3 in the case of the surname and in the date, and row 4 in first name and an empty date.
    TableGrid table1 = GridOf({{"0", "Nom", "Pr\xE9nom", "N\xE9 le", "Ville"}, // Prénom, Né le
                               {"1", "Martin",
                                "L\xE9"
                                "a",
                                "09/11/2016", "Lyon"}}); // Léa
    TableGrid table2 = GridOf({{"0", "Classe", "Pr\xE9nom", "Nom", "N\xE9 le"},
                               {"1", "6A",
                                "L\xE9"
                                "a",
                                "Martin", "09/11/2016"},
                               {"2", "6B", "L\xE9o", "Martin", "09/11/2016"}, // Léo
                               {"3", "6A",
                                "L\xE9"
                                "a",
                                "MARTIN", "10/11/2016"},
                               {"4", "6C", "Marie-H\xE9l\xE8ne", "Martin", ""}}); // Marie-Hélène
};

// Each candidate row of the right grid, a character per column: '#' coloured as differing,
// '.' not coloured.
QStringList Colouring(GridView& grid) {
    // A background of any other colour is marked '?', so a wrong colour fails the comparison
    // instead of passing as uncoloured.
    QStringList rows;
    const QAbstractItemModel& model = *grid.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        QString marks;
        for (int col = 0; col < model.columnCount(); ++col) {
            const QVariant background = model.index(row, col).data(Qt::BackgroundRole);
            // An unset background role means the cell is drawn with the grid's default, so it
            // counts as not coloured.
            if (!background.isValid())
                marks += '.';
            else if (background.value<QColor>() == TOKBottomDlg::DifferingCellColour())
                marks += '#';
            else
                marks += '?';
        }
        rows << marks;
    }
    return rows;
}

} // namespace

class AmbiguityDialogTest : public QObject {
    Q_OBJECT

private slots:
    void firstShowingTakesTheFirstCandidate_data();
    void firstShowingTakesTheFirstCandidate();
    void currentRowCarriesOverToTheNextQuestion_data();
    void currentRowCarriesOverToTheNextQuestion();
    void arrowKeysMoveTheCurrentRow();
    void wideningTheHighlightLeavesTheCurrentRow_data();
    void wideningTheHighlightLeavesTheCurrentRow();
    void everyOtherClosingGivesNone_data();
    void everyOtherClosingGivesNone();
    void gridsShowCopiesOfTheRows();
    void laterQuestionLeavesNoTextOfAnEarlierOneInView();
    void layoutFollowsTheDesign();
    void everyColumnShowsItsWholeText();
    void candidateCellsThatDifferAreColoured();
    void captionNumbersTheQuestionsOfAMerge_data();
    void captionNumbersTheQuestionsOfAMerge();
    void saveScreenshot();
};

void AmbiguityDialogTest::firstShowingTakesTheFirstCandidate_data() {
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("OK clicked") << false;
    QTest::newRow("Enter") << true;
}

// On a fresh dialog, OK and Enter must both take the first candidate, which is table-2 row 3 of
// {3, 5, 8}: the value returned is the row number, not its position.
void AmbiguityDialogTest::firstShowingTakesTheFirstCandidate() {
    QFETCH(bool, byEnter);
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const Fixture tables;
    const auto chosen = AskWhile(dialog, tables, 1, {3, 5, 8}, [byEnter](TOKBottomDlg& shown) {
        if (byEnter)
            PressKey(shown, Qt::Key_Return);
        else
            QTest::mouseClick(shown.OKBtn, Qt::LeftButton);
    });
    QCOMPARE(chosen, std::optional<int>(3));
}

void AmbiguityDialogTest::currentRowCarriesOverToTheNextQuestion_data() {
    QTest::addColumn<int>("firstCount");
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("nextCount");
    QTest::addColumn<int>("expectedRow");
    // Each row is: candidates in the first question, the position picked, candidates in the next
    // question, and the position expected current there; the carried position is capped at the
    // last candidate, so third of four then two gives 2.
    QTest::newRow("third of four, then two: the last") << 4 << 3 << 2 << 2;
    QTest::newRow("third of four, then five: the third") << 4 << 3 << 5 << 3;
    QTest::newRow("third of four, then three: the third") << 4 << 3 << 3 << 3;
    QTest::newRow("first of two, then four: the first") << 2 << 1 << 4 << 1;
}

void AmbiguityDialogTest::currentRowCarriesOverToTheNextQuestion() {
    QFETCH(int, firstCount);
    QFETCH(int, picked);
    QFETCH(int, nextCount);
    QFETCH(int, expectedRow);
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const Fixture tables;
    const std::vector<int> first = Candidates(firstCount);
    const auto firstChoice = AskWhile(dialog, tables, 1, first, [picked](TOKBottomDlg& shown) {
        ClickRow(*shown.StringGrid2, picked);
        QTest::mouseClick(shown.OKBtn, Qt::LeftButton);
    });
    // picked is 1-based, so picking 3 of Candidates(4) = {2, 3, 4, 5} must return table-2 row 4.
    QCOMPARE(firstChoice, std::optional<int>(first[static_cast<size_t>(picked - 1)]));

    const std::vector<int> next = Candidates(nextCount);
    int highlightedRow = 0;
    const auto nextChoice = AskWhile(dialog, tables, 2, next, [&](TOKBottomDlg& shown) {
        // The current index is read before anything is pressed, and made 1-based to match
        // expectedRow.
        highlightedRow = shown.StringGrid2->currentIndex().row() + 1;
        PressKey(shown, Qt::Key_Return);
    });
    QCOMPARE(highlightedRow, expectedRow);
    // For the first row of data, next is {2, 3} and expectedRow 2, so Enter must return row 3.
    QCOMPARE(nextChoice, std::optional<int>(next[static_cast<size_t>(expectedRow - 1)]));
}

void AmbiguityDialogTest::arrowKeysMoveTheCurrentRow() {
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const Fixture tables;
    // A fresh dialog starts on candidate 1; three Downs reach candidate 4 and one Up comes back to
    // candidate 3, which is table-2 row 6.
    const auto chosen = AskWhile(dialog, tables, 1, {2, 4, 6, 7}, [](TOKBottomDlg& shown) {
        // Focus is put on the right grid so the arrow keys move its current row rather than the
        // buttons' focus.
        shown.StringGrid2->setFocus();
        PressKey(shown, Qt::Key_Down);
        PressKey(shown, Qt::Key_Down);
        PressKey(shown, Qt::Key_Down);
        PressKey(shown, Qt::Key_Up);
        // Enter in the grid confirms through the default button.
        PressKey(shown, Qt::Key_Return);
    });
    QCOMPARE(chosen, std::optional<int>(6));
}

void AmbiguityDialogTest::wideningTheHighlightLeavesTheCurrentRow_data() {
    // Each way of widening starts from a plain click on candidate 2 of five.
    QTest::addColumn<QString>("widening");
    QTest::addColumn<int>("expectedCandidate");
    QTest::newRow("Shift-click below") << "shift-click 4" << 2;
    QTest::newRow("Shift-click above") << "shift-click 1" << 2;
    QTest::newRow("drag from the clicked row") << "drag 2 to 5" << 2;
    QTest::newRow("Shift+Down twice") << "shift-down" << 2;
    QTest::newRow("Shift-click, then Down moves from the current row")
        << "shift-click 4, down" << 3;
    QTest::newRow("Shift-click, then a plain click") << "shift-click 4, click 5" << 5;
}

void AmbiguityDialogTest::wideningTheHighlightLeavesTheCurrentRow() {
    QFETCH(QString, widening);
    QFETCH(int, expectedCandidate);
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const Fixture tables;
    // Five candidates, so rows 1 to 5 of the grid exist for every widening; position 2 is table-2
    // row 3.
    const std::vector<int> candidates = {2, 3, 5, 7, 9};
    bool highlightWidened = false;
    const auto chosen = AskWhile(dialog, tables, 1, candidates, [&](TOKBottomDlg& shown) {
        GridView& grid = *shown.StringGrid2;
        ClickRow(grid, 2);
        if (widening == "shift-click 4") {
            ClickRow(grid, 4, Qt::ShiftModifier);
            // Shift-click from 2 to 4 must highlight exactly 2 to 4, while OK must still take
            // candidate 2, the row clicked first.
            highlightWidened = RowHighlighted(grid, 2) && RowHighlighted(grid, 3) &&
                               RowHighlighted(grid, 4) && !RowHighlighted(grid, 5);
        } else if (widening == "shift-click 1") {
            ClickRow(grid, 1, Qt::ShiftModifier);
            highlightWidened = RowHighlighted(grid, 1) && RowHighlighted(grid, 2);
        } else if (widening == "drag 2 to 5") {
            DragRows(grid, 2, 5);
            highlightWidened = RowHighlighted(grid, 2) && RowHighlighted(grid, 5);
        } else if (widening == "shift-down") {
            PressKey(shown, Qt::Key_Down, Qt::ShiftModifier);
            PressKey(shown, Qt::Key_Down, Qt::ShiftModifier);
            // Two Shift+Downs from row 2 must reach row 4 in the highlight while leaving row 2
            // current.
            highlightWidened = RowHighlighted(grid, 2) && RowHighlighted(grid, 4);
        } else if (widening == "shift-click 4, down") {
            ClickRow(grid, 4, Qt::ShiftModifier);
            PressKey(shown, Qt::Key_Down);
            // No highlight is checked in this case; only the row Down moves to, candidate 3, is.
            highlightWidened = true;
        } else {
            ClickRow(grid, 4, Qt::ShiftModifier);
            ClickRow(grid, 5);
            // A plain click after the widening drops the earlier highlight and makes row 5
            // current.
            highlightWidened = !RowHighlighted(grid, 2) && RowHighlighted(grid, 5);
        }
        QTest::mouseClick(shown.OKBtn, Qt::LeftButton);
    });
    QVERIFY(highlightWidened);
    // For the "shift-click 4, down" row, position 3 of {2, 3, 5, 7, 9} must come back as table-2
    // row 5.
    QCOMPARE(chosen, std::optional<int>(candidates[static_cast<size_t>(expectedCandidate - 1)]));
}

void AmbiguityDialogTest::everyOtherClosingGivesNone_data() {
    // Four ways of closing other than OK, each of which must yield no choice.
    QTest::addColumn<QString>("closing");
    QTest::newRow("Annuler") << "Annuler";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Escape in the grid") << "Escape in the grid";
    QTest::newRow("close box") << "close box";
}

void AmbiguityDialogTest::everyOtherClosingGivesNone() {
    QFETCH(QString, closing);
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const Fixture tables;
    const auto chosen = AskWhile(dialog, tables, 1, {2, 3, 4}, [&](TOKBottomDlg& shown) {
        // Row 2 is clicked first so the follow-up question can show whether the current row
        // survived the refusal.
        ClickRow(*shown.StringGrid2, 2);
        if (closing == "Annuler") {
            QTest::mouseClick(shown.CancelBtn, Qt::LeftButton);
        } else if (closing == "Escape") {
            // Escape is pressed once with focus on a button and once with focus left in the grid
            // by the click, as the two may be handled by different widgets.
            shown.OKBtn->setFocus();
            PressKey(shown, Qt::Key_Escape);
        } else if (closing == "Escape in the grid") {
            PressKey(shown, Qt::Key_Escape);
        } else {
            shown.close();
        }
    });
    QCOMPARE(chosen, std::nullopt);
    // result() reports how the last modal run ended; every closing here must count as a rejection.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The row picked before closing stays current for the next question.
    const auto next = AskWhile(dialog, tables, 2, {5, 6, 7}, [](TOKBottomDlg& shown) {
        QTest::mouseClick(shown.OKBtn, Qt::LeftButton);
    });
    // Position 2 carries over from the refused question, so OK picks the second of {5, 6, 7}, row
    // 6.
    QCOMPARE(next, std::optional<int>(6));
}

void AmbiguityDialogTest::gridsShowCopiesOfTheRows() {
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    // Not const, as table 1 is replaced just below.
    Fixture tables;
    // A table-1 row much wider than the grid: every cell is copied, none cut.
    tables.table1 = MakeTable("t1", 30, 5);
    const std::vector<int> candidates = {4, 6, 9};
    QString leftShown;
    QString rightHeader;
    QString rightRowNumbers;
    AskWhile(dialog, tables, 5, candidates, [&](TOKBottomDlg& shown) {
        GridView& left = *shown.StringGrid1;
        GridView& right = *shown.StringGrid2;
        // The left model leaves out the row-number column, so model column 28 is table column 29
        // and shows "t1 r5 c29".
        leftShown = left.model()->index(0, 28).data().toString();
        // Horizontal header section 1 is table-2 field 2, again shifted by the missing row-number
        // column.
        rightHeader = right.model()->headerData(1, Qt::Horizontal).toString();
        for (int row = 0; row < right.model()->rowCount(); ++row)
            rightRowNumbers += right.model()->headerData(row, Qt::Vertical).toString() + " ";
        PressKey(shown, Qt::Key_Escape);
    });
    QCOMPARE(leftShown, QString("t1 r5 c29"));
    QCOMPARE(rightHeader, QString("t2 field 2"));
    QCOMPARE(rightRowNumbers, QString("4 6 9 "));

    const TableGrid& left = dialog.LeftTable();
    QCOMPARE(left.colCount(), 30);
    // The left copy holds the header row plus the one asked-about row, which sits at row 1
    // whatever its number in table 1.
    QCOMPARE(left.rowCount(), 2);
    for (int c = 0; c < 30; ++c) {
        QCOMPARE(left.cell(c, 0), tables.table1.cell(c, 0));
        QCOMPARE(left.cell(c, 1), tables.table1.cell(c, 5));
    }
    const TableGrid& right = dialog.RightTable();
    QCOMPARE(right.colCount(), 3);
    // The right copy is the header plus one row per candidate, in the order given; column 0 is
    // copied too, carrying the row numbers.
    QCOMPARE(right.rowCount(), 4);
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(right.cell(c, 0), tables.table2.cell(c, 0));
        for (size_t j = 0; j < candidates.size(); ++j)
            QCOMPARE(right.cell(c, static_cast<int>(j) + 1), tables.table2.cell(c, candidates[j]));
    }
}

void AmbiguityDialogTest::laterQuestionLeavesNoTextOfAnEarlierOneInView() {
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    Fixture wide;
    wide.table1 = MakeTable("wide", 6, 3);
    wide.table2 = MakeTable("wide", 6, 8);
    // A first, wider question with five candidates and five field columns is refused, to leave as
    // much as possible behind.
    AskWhile(dialog, wide, 2, {2, 3, 4, 5, 6},
             [](TOKBottomDlg& shown) { QTest::mouseClick(shown.CancelBtn, Qt::LeftButton); });
    Fixture narrow;
    narrow.table1 = MakeTable("narrow", 2, 3);
    narrow.table2 = MakeTable("narrow", 3, 3);
    QStringList shownTexts;
    AskWhile(dialog, narrow, 3, {1, 3}, [&](TOKBottomDlg& shown) {
        for (GridView* grid : {shown.StringGrid1, shown.StringGrid2}) {
            const QAbstractItemModel& model = *grid->model();
            for (int row = 0; row < model.rowCount(); ++row)
                for (int col = 0; col < model.columnCount(); ++col)
                    shownTexts << model.index(row, col).data().toString();
            for (int col = 0; col < model.columnCount(); ++col)
                shownTexts << model.headerData(col, Qt::Horizontal).toString();
        }
        QTest::mouseClick(shown.CancelBtn, Qt::LeftButton);
    });
    // Only "narrow" texts may appear: one cell and one header for the left grid, then two
    // candidate rows by two fields and two headers for the right grid; any "wide" text left in the
    // models would lengthen the list.
    QCOMPARE(shownTexts,
             QStringList({"narrow r3 c1", "narrow field 1", "narrow r1 c1", "narrow r1 c2",
                          "narrow r3 c1", "narrow r3 c2", "narrow field 1", "narrow field 2"}));
    // The left copy shrinks back to the header and one row after the wider question.
    QCOMPARE(dialog.LeftTable().rowCount(), 2);
}

void AmbiguityDialogTest::layoutFollowsTheDesign() {
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    QCOMPARE(dialog.windowTitle(), QString("Ambiguïtés"));
    QCOMPARE(dialog.size(), QSize(888, 381));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.Label4->text(),
             QString("Sélectionner les 2 lignes pour faire une fusion puis cliquer sur OK"));
    QCOMPARE(dialog.Label1->text(), QString("Sinon cliquer sur Annuler"));
    for (QLabel* label : {dialog.Label4, dialog.Label1}) {
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pixelSize(), 19);
    }
    QCOMPARE(dialog.Label4->pos(), QPoint(152, 16));
    QCOMPARE(dialog.Label1->pos(), QPoint(328, 48));
    QCOMPARE(dialog.StringGrid1->geometry(), QRect(24, 88, 409, 193));
    QCOMPARE(dialog.StringGrid2->geometry(), QRect(448, 88, 425, 193));
    QCOMPARE(dialog.OKBtn->geometry(), QRect(264, 312, 106, 37));
    QCOMPARE(dialog.CancelBtn->geometry(), QRect(504, 312, 113, 37));
    QCOMPARE(dialog.OKBtn->text(), QString("OK"));
    QCOMPARE(dialog.CancelBtn->text(), QString("Annuler"));
    // OK being the default button is what makes Enter confirm from anywhere in the dialog.
    QVERIFY(dialog.OKBtn->isDefault());

    // Before the first question both grids are two by two, one row and column fixed, row 1 current.
    for (const TableGrid* grid : {&dialog.LeftTable(), &dialog.RightTable()}) {
        QCOMPARE(grid->colCount(), 2);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->fixedRows(), 1);
        QCOMPARE(grid->fixedCols(), 1);
        QCOMPARE(grid->currentRow(), 1);
    }

    // Other widgets may sit in the focus chain; only the relative order of these four is checked.
    const std::vector<QWidget*> focusOrder = {dialog.OKBtn, dialog.CancelBtn, dialog.StringGrid1,
                                              dialog.StringGrid2};
    std::vector<QWidget*> chain;
    QWidget* widget = dialog.OKBtn;
    // Walks the whole focus chain once, from OK round to OK again, keeping the four widgets in the
    // order met.
    do {
        if (std::find(focusOrder.begin(), focusOrder.end(), widget) != focusOrder.end())
            chain.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != dialog.OKBtn);
    QVERIFY(chain == focusOrder);

    // Rows are 24 pixels, and the user can neither resize nor move the columns.
    Fixture tables;
    QPoint centreWhenShown;
    QPoint screenCentre;
    AskWhile(dialog, tables, 1, {2, 3, 4}, [&](TOKBottomDlg& shown) {
        centreWhenShown = shown.frameGeometry().center();
        screenCentre = shown.screen()->availableGeometry().center();
        for (GridView* grid : {shown.StringGrid1, shown.StringGrid2}) {
            QHeaderView& columns = *grid->horizontalHeader();
            // Every row section of both grids must be 24 pixels, header-less rows included.
            for (int r = 0; r < grid->verticalHeader()->count(); ++r)
                QCOMPARE(grid->verticalHeader()->sectionSize(r), 24);
            QVERIFY(!columns.sectionsMovable());
            // Only column 0 is checked for a fixed size.
            QCOMPARE(columns.sectionResizeMode(0), QHeaderView::Fixed);
            QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        }
        QTest::mouseClick(shown.CancelBtn, Qt::LeftButton);
    });
    // Within the few pixels a window frame may be nudged by the platform.
    QVERIFY((centreWhenShown - screenCentre).manhattanLength() <= 4);
}

void AmbiguityDialogTest::everyColumnShowsItsWholeText() {
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    Fixture wide;
    // Two hundred 'W's are far wider than either grid, so this cell's column must grow beyond the
    // grid's width for it to show whole.
    const std::string longText(200, 'W');
    // Table-2 row 3 is among the candidates {2, 3, 4}, so the long text is shown.
    wide.table2.setCell(1, 3, longText);
    // Asking about row 120 makes the row label "120", which the vertical header must also fit.
    wide.table1 = MakeTable("t1", 4, 120);
    // Measured in the grid's own font, so it matches how TextsCut measures the long column.
    const int longWidth = QFontMetrics(dialog.StringGrid2->font())
                              .horizontalAdvance(QString::fromStdString(longText));
    QStringList cut;
    AskWhile(dialog, wide, 120, {2, 3, 4}, [&](TOKBottomDlg& shown) {
        cut = TextsCut(*shown.StringGrid1) + TextsCut(*shown.StringGrid2);
        QTest::mouseClick(shown.CancelBtn, Qt::LeftButton);
    });
    QCOMPARE(cut, QStringList());

    // The next question is fitted to what it shows, not to what an earlier one showed.
    const Twins twins;
    // Aggregate initialisation copies the twins' tables into the fixture shape AskWhile takes.
    const Fixture asTables{twins.table1, twins.table2};
    int widest = 0;
    AskWhile(dialog, asTables, 1, {1, 2, 3, 4}, [&](TOKBottomDlg& shown) {
        cut = TextsCut(*shown.StringGrid1) + TextsCut(*shown.StringGrid2);
        for (GridView* grid : {shown.StringGrid1, shown.StringGrid2})
            for (int col = 0; col < grid->horizontalHeader()->count(); ++col)
                widest = std::max(widest, grid->horizontalHeader()->sectionSize(col));
        QTest::mouseClick(shown.CancelBtn, Qt::LeftButton);
    });
    QCOMPARE(cut, QStringList());
    // A widest column narrower than the long text proves the columns were refitted to the twins
    // rather than kept from the first question.
    QVERIFY2(widest < longWidth, qPrintable(QString::number(widest)));
}

void AmbiguityDialogTest::candidateCellsThatDifferAreColoured() {
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const Twins twins;
    const Fixture tables{twins.table1, twins.table2};
    QStringList right;
    QStringList left;
    // Candidates {1, 2, 3, 4} are all four table-2 rows, so position 3 chosen is row 3.
    const auto chosen = AskWhile(dialog, tables, 1, {1, 2, 3, 4}, [&](TOKBottomDlg& shown) {
        right = Colouring(*shown.StringGrid2);
        left = Colouring(*shown.StringGrid1);
        ClickRow(*shown.StringGrid2, 3);
        QTest::mouseClick(shown.OKBtn, Qt::LeftButton);
    });
    // Columns: Classe (table 1 has none), Prénom, Nom, Né le. "MARTIN" is not the text
    // "Martin", though the two match as keys; an empty cell differs from a date.
    QCOMPARE(right, QStringList({"....", ".#..", "..##", ".#.#"}));
    // The left grid, table 1's own row, is never coloured.
    QCOMPARE(left, QStringList({"...."}));
    QCOMPARE(chosen, std::optional<int>(3));
}

void AmbiguityDialogTest::captionNumbersTheQuestionsOfAMerge_data() {
    // "OK" takes the current row, the first one here at every question.
    QTest::addColumn<bool>("firstRefused");
    QTest::addColumn<int>("partnerOfRow1");
    QTest::addColumn<int>("partnerOfRow2");
    QTest::newRow("every question answered") << false << 1 << 2;
    QTest::newRow("the first one refused") << true << int(MergePlan::kUnmerged) << 1;
}

void AmbiguityDialogTest::captionNumbersTheQuestionsOfAMerge() {
    QFETCH(bool, firstRefused);
    QFETCH(int, partnerOfRow1);
    QFETCH(int, partnerOfRow2);
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    // Two rows named A among three candidates, then one named B between two: three questions
    // when every one is answered, and still three when the first is refused.
    const TableGrid table1 = GridOf({{"0", "Nom"}, {"1", "A"}, {"2", "A"}, {"3", "B"}});
    const TableGrid table2 =
        GridOf({{"0", "Nom"}, {"1", "A"}, {"2", "A"}, {"3", "A"}, {"4", "B"}, {"5", "B"}});
    const MergeInputs inputs{table1, table2, {1, 0, 0, 0}, {1, 0, 0, 0}, {}, {}, KeyOptions{}};
    QStringList captions;
    // Put through the dialog as the window puts them.
    const ResolveAmbiguity resolve = [&](int row, std::span<const int> candidates,
                                         QuestionNumber question) {
        // A caption is appended as each question is shown, so an empty list at this point means
        // the first question.
        const bool refuse = firstRefused && captions.isEmpty();
        WhenModalShown([&dialog, &captions, refuse](QWidget&) {
            captions << dialog.windowTitle();
            QTest::mouseClick(refuse ? dialog.CancelBtn : dialog.OKBtn, Qt::LeftButton);
            // Clicking Cancel or OK should close the dialog; rejecting it otherwise keeps the test
            // from hanging on a modal left open.
            if (dialog.isVisible())
                dialog.reject();
        });
        return dialog.ResolveAmbiguity(table1, table2, row, candidates, question);
    };
    const MergePlan plan = PlanMerge(inputs, {.resolve = resolve});
    // Three questions each time: row 1 over A rows 1 to 3, row 2 over the A rows still open, row 3
    // over B rows 4 and 5; the caption gives its number and the total.
    QCOMPARE(captions,
             QStringList({"Ambiguïtés - Question 1 sur 3", "Ambiguïtés - Question 2 sur 3",
                          "Ambiguïtés - Question 3 sur 3"}));
    // Index 0 is the header row and is never merged; answered, A rows 1 and 2 pair with table-2
    // rows 1 and 2, while refusing the first leaves row 1 unmerged and lets row 2 take table-2 row
    // 1; B always pairs with row 4, the first B candidate.
    QCOMPARE(plan.partnerOf,
             std::vector<int>({MergePlan::kUnmerged, partnerOfRow1, partnerOfRow2, 4}));
}

void AmbiguityDialogTest::saveScreenshot() {
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    // Fitted columns and coloured differences, to look at.
    const Twins twins;
    const Fixture tables{twins.table1, twins.table2};
    // JUMELIX_SCREENSHOT_DIR is a string literal macro, joined to the file name at compile time.
    const QString path = QStringLiteral(JUMELIX_SCREENSHOT_DIR "/ambiguity-dialog.png");
    bool saved = false;
    AskWhile(dialog, tables, 1, {1, 2, 3, 4},
             [&](TOKBottomDlg& shown) {
                 ClickRow(*shown.StringGrid2, 2);
                 // grab() renders the shown dialog with its coloured differences and highlighted
                 // row 2; save reports failure as false, shown with the path below.
                 saved = shown.grab().save(path);
                 QTest::mouseClick(shown.CancelBtn, Qt::LeftButton);
             },
             {2, 5});
    QVERIFY2(saved, qPrintable(path));
}

// Creates the application object the widgets need and runs every private slot in order, each data
// row of a _data slot as its own run.
QTEST_MAIN(AmbiguityDialogTest)
#include "AmbiguityDialogTest.moc"
