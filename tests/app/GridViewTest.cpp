// SPDX-License-Identifier: GPL-3.0-or-later
// The grid widget over a TableGrid: what it shows, how the grid's fixed row and column become
// headers, and how the user's clicks and keys reach the grid's current cell.
#include "app/GridView.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a grid sized to its input: one grid row per inner vector and as many columns as the
// longest row, never fewer than one. Cells past the end of a shorter row are left as the grid sets
// them.
TableGrid MakeGrid(const std::vector<std::vector<std::string>>& rows) {
    TableGrid grid;
    grid.setRowCount(static_cast<int>(rows.size()));
    size_t cols = 1;
    for (const auto& r : rows) {
        cols = std::max(cols, r.size());
    }
    grid.setColCount(static_cast<int>(cols));
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            // setCell takes the column before the row, the same order that cell() and
            // setCurrentCell() use in the tests below.
            grid.setCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
        }
    }
    return grid;
}

// Four rows of three columns: a header row, a row-number column.
TableGrid PeopleGrid() {
    return MakeGrid({{"", "Nom", "Ville"},
                     {"1", "Dupont", "Lyon"},
                     {"2", "Martin", "Nancy"},
                     {"3", "Petit", "Metz"}});
}

// Turns model coordinates into a viewport point for mouse events. Model coordinates start below
// and to the right of the fixed rows and columns, so with one fixed row, model row 1 is grid row
// 2. visualRect gives a usable point only once the view is shown and laid out.
QPoint CellCentre(GridView& view, int modelRow, int modelCol) {
    return view.visualRect(view.model()->index(modelRow, modelCol)).center();
}

} // namespace

class GridViewTest : public QObject {
    Q_OBJECT
private slots:
    void modelPassesTheItemModelTester();
    void cellsAreDecodedFromWindows1252();
    void fixedRowAndColumnBecomeHeaders_data();
    void fixedRowAndColumnBecomeHeaders();
    void columnWidthsAndRowHeightComeFromTheGrid();
    void plainClickAndArrowKeyMoveTheGridCurrentCell();
    void shiftClickAndDragKeepTheGridCurrentCell();
    void aChangeShowsTheGridCurrentCell();
    void wholeRowSelectionSelectsTheRowClicked();
    void doubleClickBelowTheCellsIsStillADoubleClick();
    void movingAColumnMovesTheGridCells();
    void cellsCannotBeEdited();
};

// The tester checks the model's signals and answers during every change made while it is attached.
void GridViewTest::modelPassesTheItemModelTester() {
    TableGrid grid = PeopleGrid();
    GridView view(grid);
    QAbstractItemModelTester tester(view.gridModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    {
        // The grid is edited inside a Change, and the counts are read only after it goes out of
        // scope, so the test relies on that end of scope to bring the model in line with the grid.
        // Fixing one of four rows leaves three model rows.
        const GridView::Change change(&view);
        grid.setFixedRows(1);
    }
    QCOMPARE(view.gridModel()->rowCount(), 3);
    {
        const GridView::Change change(&view);
        // Shrinking to one column with none fixed must leave exactly one model column, and the
        // tester sees the columns go.
        grid.setColCount(1);
        grid.setFixedCols(0);
    }
    QCOMPARE(view.gridModel()->columnCount(), 1);
}

void GridViewTest::cellsAreDecodedFromWindows1252() {
    // The bytes 0x80-0x9F hold the euro sign, curly quotes and oe; 0xE9 is e acute.
    TableGrid grid = MakeGrid({{"\x80 \x93x\x94 \x9C", "Pr\xE9nom"}});
    // The model is built on its own, with a null parent and no view.
    GridModel model(grid, nullptr);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString::fromUtf8("€ “x” œ"));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QString::fromUtf8("Prénom"));
    // Only the display role carries text; the edit role has no value.
    QVERIFY(!model.data(model.index(0, 0), Qt::EditRole).isValid());
}

void GridViewTest::fixedRowAndColumnBecomeHeaders_data() {
    QTest::addColumn<int>("fixedRows");
    QTest::addColumn<int>("fixedCols");
    QTest::addColumn<int>("modelRows");
    QTest::addColumn<int>("modelCols");
    QTest::addColumn<QString>("firstCell");
    QTest::addColumn<QString>("firstColumnHeader");
    QTest::addColumn<QString>("firstRowHeader");
    // Each row gives the fixed counts, then the expected model size and top-left cell, then the
    // header texts that are checked when headers are shown.
    QTest::newRow("nothing fixed") << 0 << 0 << 4 << 3 << ""
                                   << ""
                                   << "";
    QTest::newRow("header row fixed") << 1 << 0 << 3 << 3 << "1"
                                      << ""
                                      << "";
    QTest::newRow("header row and column fixed") << 1 << 1 << 3 << 2 << "Dupont"
                                                 << "Nom"
                                                 << "1";
}

void GridViewTest::fixedRowAndColumnBecomeHeaders() {
    QFETCH(int, fixedRows);
    QFETCH(int, fixedCols);
    QFETCH(int, modelRows);
    QFETCH(int, modelCols);
    QFETCH(QString, firstCell);
    QFETCH(QString, firstColumnHeader);
    QFETCH(QString, firstRowHeader);
    TableGrid grid = PeopleGrid();
    GridView view(grid);
    {
        const GridView::Change change(&view);
        grid.setFixedRows(fixedRows);
        grid.setFixedCols(fixedCols);
    }
    QCOMPARE(view.model()->rowCount(), modelRows);
    QCOMPARE(view.model()->columnCount(), modelCols);
    QCOMPARE(view.model()->index(0, 0).data().toString(), firstCell);
    // A header is shown only when the matching fixed row or column exists.
    QCOMPARE(view.horizontalHeader()->isVisibleTo(&view), fixedRows > 0);
    QCOMPARE(view.verticalHeader()->isVisibleTo(&view), fixedCols > 0);
    if (fixedRows > 0) {
        // With no fixed column, model column 0 is the grid's row-number column, whose header comes
        // from the empty corner cell. Column 1 is therefore checked against "Nom", and the row's
        // expected header is not used.
        QCOMPARE(view.model()->headerData(fixedCols == 0 ? 1 : 0, Qt::Horizontal).toString(),
                 fixedCols == 0 ? QString("Nom") : firstColumnHeader);
    }
    if (fixedCols > 0) {
        QCOMPARE(view.model()->headerData(0, Qt::Vertical).toString(), firstRowHeader);
    }
}

void GridViewTest::columnWidthsAndRowHeightComeFromTheGrid() {
    TableGrid grid = PeopleGrid();
    // The widths are set before the view exists, so the view must take them when it is built.
    grid.setColWidth(1, 150);
    grid.setColWidth(2, 33);
    GridView view(grid);
    QCOMPARE(view.columnWidth(1), 150);
    QCOMPARE(view.columnWidth(2), 33);
    // No row height is set here; 24 is the height the view must show for row 2.
    QCOMPARE(view.rowHeight(2), 24);
    // With the row-number column fixed, model column 0 is grid column 1.
    {
        const GridView::Change change(&view);
        grid.setFixedCols(1);
    }
    QCOMPARE(view.columnWidth(0), 150);
}

void GridViewTest::plainClickAndArrowKeyMoveTheGridCurrentCell() {
    TableGrid grid = PeopleGrid();
    grid.setFixedRows(1);
    GridView view(grid);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The click lands on model row 1, column 2; with one fixed row and no fixed column, that is
    // grid row 2, column 2.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(view, 1, 2));
    QCOMPARE(grid.currentCol(), 2);
    QCOMPARE(grid.currentRow(), 2); // model row 1 under the fixed header row
    // Arrow keys move the grid's current cell one step in grid coordinates: Down takes row 2 to 3,
    // and Left takes column 2 to 1.
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(grid.currentRow(), 3);
    QTest::keyClick(&view, Qt::Key_Left);
    QCOMPARE(grid.currentCol(), 1);
}

void GridViewTest::shiftClickAndDragKeepTheGridCurrentCell() {
    TableGrid grid = PeopleGrid();
    GridView view(grid);
    view.setRangeSelection(true);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // With range selection on, a plain click sets the anchor and the grid's current cell.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(view, 1, 1));
    // The shift-click spans model rows 1 to 3 and columns 1 to 2, so 3 x 2 = 6 cells are selected.
    // The grid's current cell stays at the anchor (1, 1).
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(view, 3, 2));
    QCOMPARE(grid.currentCol(), 1);
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), 6);
    // Extending the selection with Shift+Down does not move the grid row either.
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(grid.currentRow(), 1);

    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, CellCentre(view, 2, 0));
    // The event is built by hand so that the move carries the held left button in its buttons
    // state, which a drag needs.
    QMouseEvent move(QEvent::MouseMove, CellCentre(view, 3, 2),
                     view.viewport()->mapToGlobal(CellCentre(view, 3, 2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, CellCentre(view, 3, 2));
    // After the drag, the current cell is where the press landed: column 0, row 2. The selection
    // covers rows 2 to 3 and columns 0 to 2, again 6 cells.
    QCOMPARE(grid.currentCol(), 0);
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), 6);
}

void GridViewTest::aChangeShowsTheGridCurrentCell() {
    TableGrid grid = PeopleGrid();
    GridView view(grid);
    {
        const GridView::Change change(&view);
        // setCurrentCell takes column 2, then row 3; with nothing fixed, the view's current index
        // is the same cell.
        grid.setCurrentCell(2, 3);
    }
    QCOMPARE(view.currentIndex().row(), 3);
    QCOMPARE(view.currentIndex().column(), 2);
    // Fixing the header row moves the grid's current cell to the first data cell.
    {
        const GridView::Change change(&view);
        grid.setFixedRows(1);
        grid.setFixedCols(1);
    }
    QCOMPARE(view.currentIndex().row(), 0);
    QCOMPARE(view.currentIndex().column(), 0);
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(grid.currentCol(), 1);
}

void GridViewTest::wholeRowSelectionSelectsTheRowClicked() {
    TableGrid grid = PeopleGrid();
    grid.setFixedRows(1);
    GridView view(grid);
    view.setWholeRowSelection(true);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The click on model row 2 is grid row 3 under the fixed header, and whole-row selection
    // selects that single model row.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(view, 2, 1));
    QCOMPARE(grid.currentRow(), 3);
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view.selectionModel()->selectedRows().front().row(), 2);
}

void GridViewTest::doubleClickBelowTheCellsIsStillADoubleClick() {
    TableGrid grid = PeopleGrid();
    GridView view(grid);
    view.resize(400, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(view, 1, 2));
    QSignalSpy spy(&view, &GridView::gridDoubleClicked);
    // The point is five pixels above the viewport's bottom edge, below all four rows; indexAt
    // confirms that no cell is there.
    const QPoint below(5, view.viewport()->height() - 5);
    QVERIFY(!view.indexAt(below).isValid());
    // The double-click must still emit gridDoubleClicked once and leave the current cell at the
    // cell clicked before it.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(grid.currentCol(), 2);
    QCOMPARE(grid.currentRow(), 1);
}

void GridViewTest::movingAColumnMovesTheGridCells() {
    TableGrid grid = PeopleGrid();
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    GridView view(grid);
    view.setColumnsMovable(true);
    // Model columns 0 and 1 are grid columns 1 (Nom) and 2 (Ville).
    view.horizontalHeader()->moveSection(0, 1);
    QCOMPARE(grid.cell(1, 0), "Ville");
    QCOMPARE(grid.cell(2, 1), "Dupont");
    // The header's visual order is set back, so logical and visual indexes stay equal and the
    // model reads the moved data.
    QCOMPARE(view.horizontalHeader()->visualIndex(0), 0);
    QCOMPARE(view.model()->headerData(0, Qt::Horizontal).toString(), QString("Ville"));
    // Resizing model column 1 writes the width to grid column 2, one column further on because of
    // the fixed column.
    view.horizontalHeader()->resizeSection(1, 99);
    QCOMPARE(grid.colWidth(2), 99);
}

void GridViewTest::cellsCannotBeEdited() {
    TableGrid grid = PeopleGrid();
    GridView view(grid);
    // Neither the flags nor the edit triggers allow editing, so no editor can open on a cell.
    QVERIFY(!(view.model()->flags(view.model()->index(1, 1)) & Qt::ItemIsEditable));
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
}

// QTEST_MAIN supplies main() with an application object, which the widgets need.
QTEST_MAIN(GridViewTest)
#include "GridViewTest.moc"
