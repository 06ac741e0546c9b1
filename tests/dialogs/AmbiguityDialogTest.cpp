// SPDX-License-Identifier: GPL-3.0-or-later
// The "Ambiguïtés" dialog driven through its rows, buttons and keys: which candidate "OK" takes,
// how the current row carries over from one question to the next, and what the grids show.
#include "app/GridView.h"
#include "merge/Unit2.h"
#include "support/ModalDriver.h"
#include "support/ModelTesters.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <string>
#include <vector>

namespace {

// A table laid out as loaded: header row 0, row numbers in column 0, "<tag> r<row> c<col>" in
// the field cells.
TableGrid MakeTable(const std::string& tag, int columns, int dataRows) {
    TableGrid table;
    table.setColCount(columns);
    table.setRowCount(dataRows + 1);
    for (int c = 1; c < columns; ++c)
        table.setCell(c, 0, tag + " field " + std::to_string(c));
    for (int r = 1; r <= dataRows; ++r) {
        table.setCell(0, r, std::to_string(r));
        for (int c = 1; c < columns; ++c)
            table.setCell(c, r, tag + " r" + std::to_string(r) + " c" + std::to_string(c));
    }
    return table;
}

struct Fixture {
    TableGrid table1 = MakeTable("t1", 4, 6);
    TableGrid table2 = MakeTable("t2", 3, 9);
};

// The first `count` candidates of the fixture's table 2, ascending, skipping row 1.
std::vector<int> Candidates(int count) {
    std::vector<int> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(2 + i);
    return rows;
}

std::optional<int> AskWhile(TOKBottomDlg& dialog, const Fixture& tables, int table1Row,
                            const std::vector<int>& candidates,
                            std::function<void(TOKBottomDlg&)> user,
                            QuestionNumber question = {1, 1}) {
    WhenModalShown([&dialog, user = std::move(user)](QWidget& modal) {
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
    return grid.visualRect(grid.model()->index(row - 1, 0)).center();
}

void ClickRow(GridView& grid, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, RowCentre(grid, row));
}

void DragRows(GridView& grid, int fromRow, int toRow) {
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(grid, fromRow));
    for (int row = fromRow; row != toRow;) {
        row += toRow > fromRow ? 1 : -1;
        QMouseEvent move(QEvent::MouseMove, RowCentre(grid, row),
                         grid.viewport()->mapToGlobal(RowCentre(grid, row)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &move);
    }
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(grid, toRow));
}

bool RowHighlighted(GridView& grid, int row) {
    return grid.selectionModel()->isRowSelected(row - 1, QModelIndex());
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
    void saveScreenshot();
};

void AmbiguityDialogTest::firstShowingTakesTheFirstCandidate_data() {
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("OK clicked") << false;
    QTest::newRow("Enter") << true;
}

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
    QCOMPARE(firstChoice, std::optional<int>(first[static_cast<size_t>(picked - 1)]));

    const std::vector<int> next = Candidates(nextCount);
    int highlightedRow = 0;
    const auto nextChoice = AskWhile(dialog, tables, 2, next, [&](TOKBottomDlg& shown) {
        highlightedRow = shown.StringGrid2->currentIndex().row() + 1;
        PressKey(shown, Qt::Key_Return);
    });
    QCOMPARE(highlightedRow, expectedRow);
    QCOMPARE(nextChoice, std::optional<int>(next[static_cast<size_t>(expectedRow - 1)]));
}

void AmbiguityDialogTest::arrowKeysMoveTheCurrentRow() {
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    const Fixture tables;
    const auto chosen = AskWhile(dialog, tables, 1, {2, 4, 6, 7}, [](TOKBottomDlg& shown) {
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
    const std::vector<int> candidates = {2, 3, 5, 7, 9};
    bool highlightWidened = false;
    const auto chosen = AskWhile(dialog, tables, 1, candidates, [&](TOKBottomDlg& shown) {
        GridView& grid = *shown.StringGrid2;
        ClickRow(grid, 2);
        if (widening == "shift-click 4") {
            ClickRow(grid, 4, Qt::ShiftModifier);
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
            highlightWidened = RowHighlighted(grid, 2) && RowHighlighted(grid, 4);
        } else if (widening == "shift-click 4, down") {
            ClickRow(grid, 4, Qt::ShiftModifier);
            PressKey(shown, Qt::Key_Down);
            highlightWidened = true;
        } else {
            ClickRow(grid, 4, Qt::ShiftModifier);
            ClickRow(grid, 5);
            highlightWidened = !RowHighlighted(grid, 2) && RowHighlighted(grid, 5);
        }
        QTest::mouseClick(shown.OKBtn, Qt::LeftButton);
    });
    QVERIFY(highlightWidened);
    QCOMPARE(chosen, std::optional<int>(candidates[static_cast<size_t>(expectedCandidate - 1)]));
}

void AmbiguityDialogTest::everyOtherClosingGivesNone_data() {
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
        ClickRow(*shown.StringGrid2, 2);
        if (closing == "Annuler") {
            QTest::mouseClick(shown.CancelBtn, Qt::LeftButton);
        } else if (closing == "Escape") {
            shown.OKBtn->setFocus();
            PressKey(shown, Qt::Key_Escape);
        } else if (closing == "Escape in the grid") {
            PressKey(shown, Qt::Key_Escape);
        } else {
            shown.close();
        }
    });
    QCOMPARE(chosen, std::nullopt);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The row picked before closing stays current for the next question.
    const auto next = AskWhile(dialog, tables, 2, {5, 6, 7}, [](TOKBottomDlg& shown) {
        QTest::mouseClick(shown.OKBtn, Qt::LeftButton);
    });
    QCOMPARE(next, std::optional<int>(6));
}

void AmbiguityDialogTest::gridsShowCopiesOfTheRows() {
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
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
        leftShown = left.model()->index(0, 28).data().toString();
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
    QCOMPARE(left.rowCount(), 2);
    for (int c = 0; c < 30; ++c) {
        QCOMPARE(left.cell(c, 0), tables.table1.cell(c, 0));
        QCOMPARE(left.cell(c, 1), tables.table1.cell(c, 5));
    }
    const TableGrid& right = dialog.RightTable();
    QCOMPARE(right.colCount(), 3);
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
    QCOMPARE(shownTexts,
             QStringList({"narrow r3 c1", "narrow field 1", "narrow r1 c1", "narrow r1 c2",
                          "narrow r3 c1", "narrow r3 c2", "narrow field 1", "narrow field 2"}));
    QCOMPARE(dialog.LeftTable().rowCount(), 2);
}

void AmbiguityDialogTest::layoutFollowsTheDesign() {
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    QCOMPARE(dialog.windowTitle(), QString("Ambiguïtés"));
    QCOMPARE(dialog.size(), QSize(888, 381));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.Label4->text(),
             QString("Sélectionner  les 2 lignes pour faire une fusion puis cliquer sur OK"));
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
    QVERIFY(dialog.OKBtn->isDefault());

    // Before the first question both grids are two by two, one row and column fixed, row 1 current.
    for (const TableGrid* grid : {&dialog.LeftTable(), &dialog.RightTable()}) {
        QCOMPARE(grid->colCount(), 2);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->fixedRows(), 1);
        QCOMPARE(grid->fixedCols(), 1);
        QCOMPARE(grid->currentRow(), 1);
    }

    const std::vector<QWidget*> focusOrder = {dialog.OKBtn, dialog.CancelBtn, dialog.StringGrid1,
                                              dialog.StringGrid2};
    std::vector<QWidget*> chain;
    QWidget* widget = dialog.OKBtn;
    do {
        if (std::find(focusOrder.begin(), focusOrder.end(), widget) != focusOrder.end())
            chain.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != dialog.OKBtn);
    QVERIFY(chain == focusOrder);

    // Columns are 64 pixels and rows 24, never fitted to a long text, and the user can neither
    // resize nor move them.
    Fixture tables;
    tables.table2.setCell(1, 3, std::string(200, 'W'));
    QPoint centreWhenShown;
    QPoint screenCentre;
    AskWhile(dialog, tables, 1, {2, 3, 4}, [&](TOKBottomDlg& shown) {
        centreWhenShown = shown.frameGeometry().center();
        screenCentre = shown.screen()->availableGeometry().center();
        for (GridView* grid : {shown.StringGrid1, shown.StringGrid2}) {
            QHeaderView& columns = *grid->horizontalHeader();
            for (int c = 0; c < columns.count(); ++c)
                QCOMPARE(columns.sectionSize(c), 64);
            QCOMPARE(grid->verticalHeader()->width(), 64);
            for (int r = 0; r < grid->verticalHeader()->count(); ++r)
                QCOMPARE(grid->verticalHeader()->sectionSize(r), 24);
            QVERIFY(!columns.sectionsMovable());
            QCOMPARE(columns.sectionResizeMode(0), QHeaderView::Fixed);
            QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        }
        QTest::mouseClick(shown.CancelBtn, Qt::LeftButton);
    });
    // Within the few pixels a window frame may be nudged by the platform.
    QVERIFY((centreWhenShown - screenCentre).manhattanLength() <= 4);
}

void AmbiguityDialogTest::saveScreenshot() {
    TOKBottomDlg dialog;
    const ModelTesters testers = TestModelsUnder(dialog);
    Fixture tables;
    tables.table1 = MakeTable("Dupont", 5, 3);
    tables.table2 = MakeTable("Durand", 6, 6);
    const QString path = QStringLiteral(JUMELIX_SCREENSHOT_DIR "/ambiguity-dialog.png");
    bool saved = false;
    AskWhile(dialog, tables, 2, {2, 4, 5}, [&](TOKBottomDlg& shown) {
        ClickRow(*shown.StringGrid2, 2);
        saved = shown.grab().save(path);
        QTest::mouseClick(shown.CancelBtn, Qt::LeftButton);
    });
    QVERIFY2(saved, qPrintable(path));
}

QTEST_MAIN(AmbiguityDialogTest)
#include "AmbiguityDialogTest.moc"
