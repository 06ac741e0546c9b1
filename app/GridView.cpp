// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GridView.h"

#include "app/CellDelegate.h"
#include "table/Cp1252.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <array>
#include <memory>

namespace {

// Every CP1252 character lies in the Basic Multilingual Plane, so one UTF-16 unit per byte.
const std::array<char16_t, 256>& Cp1252Units() {
    // The table is built once, on first use, as a function-local static. Decoding and measuring
    // share it, so both map a byte to the same character.
    static const std::array<char16_t, 256> units = [] {
        std::array<char16_t, 256> table{};
        for (int b = 0; b < 256; ++b) {
            // Each of the 256 byte values is converted once, and the code point is narrowed to a
            // single UTF-16 unit.
            table[static_cast<size_t>(b)] =
                static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(b)));
        }
        return table;
    }();
    return units;
}

// The unmerged-left grid separates its rows only: a line under each cell, none between columns.
class HorizontalLineDelegate : public CellDelegate {
public:
    using CellDelegate::CellDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base class draws the cell first. The line then goes over the bottom edge of the cell
        // in the palette's Mid colour, giving each row its own rule while the view's grid is off.
        CellDelegate::paint(painter, option, index);
        // save and restore keep the pen change from leaking into the next cell's painting.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

QString DecodeCp1252(std::string_view text) {
    const auto& units = Cp1252Units();
    // The string gets one unit per byte and is left uninitialised, since every unit is written
    // below. Three bytes give three characters.
    QString decoded(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* out = decoded.data();
    // Casting to unsigned char keeps bytes 128 to 255 from indexing below zero where char is
    // signed.
    for (const char byte : text) {
        *out++ = QChar(units[static_cast<unsigned char>(byte)]);
    }
    return decoded;
}

TextMeasure MakeTextMeasure(const QFont& font) {
    const QFontMetrics metrics(font);
    // Advances for all 256 bytes are measured once and held through a shared_ptr, so every copy of
    // the returned function shares one table.
    auto advances = std::make_shared<std::array<int, 256>>();
    const auto& units = Cp1252Units();
    for (size_t b = 0; b < 256; ++b) {
        (*advances)[b] = metrics.horizontalAdvance(QChar(units[b]));
    }
    // The width is a plain sum of per-character advances, so pairs of letters are not adjusted. If
    // "a" advances 7 and "b" 8, "ab" measures 15.
    return [advances](std::string_view text) {
        int width = 0;
        for (const char byte : text) {
            width += (*advances)[static_cast<unsigned char>(byte)];
        }
        return width;
    };
}

// ---- GridModel ----------------------------------------------------------------------------

GridModel::GridModel(TableGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

int GridModel::rowCount(const QModelIndex& parent) const {
    // Fixed rows are served as header data, not model rows, so 10 grid rows with 1 fixed give 9
    // model rows. A valid parent gets 0, keeping the model flat.
    return parent.isValid() ? 0 : grid_.rowCount() - grid_.fixedRows();
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.colCount() - grid_.fixedCols();
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        // Cells are decoded on each request, not cached, so the view always shows the grid as it
        // is now.
        return DecodeCp1252(grid_.cell(gridCol(index.column()), gridRow(index.row())));
    }
    // The callback is asked in grid coordinates. An invalid colour falls through to the empty
    // variant, which leaves the style's background.
    if (role == Qt::BackgroundRole && cellBackground_) {
        const QColor background = cellBackground_(gridCol(index.column()), gridRow(index.row()));
        if (background.isValid()) {
            return background;
        }
    }
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only display text is served, and a negative section gets none.
    if (role != Qt::DisplayRole || section < 0) {
        return {};
    }
    // The fixed header row is row 0 and the fixed column is column 0; the view hides a header
    // whose row or column is not fixed.
    if (orientation == Qt::Horizontal) {
        if (grid_.fixedRows() == 0 || section >= columnCount()) {
            return {};
        }
        // With one fixed column, horizontal section 0 reads grid cell (1, 0).
        return DecodeCp1252(grid_.cell(gridCol(section), 0));
    }
    if (grid_.fixedCols() == 0 || section >= rowCount()) {
        return {};
    }
    // With one fixed row, vertical section 2 reads grid cell (0, 3).
    return DecodeCp1252(grid_.cell(0, gridRow(section)));
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // There is no ItemIsEditable flag, and together with NoEditTriggers the view never edits a
    // cell.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- GridView -----------------------------------------------------------------------------

GridView::GridView(TableGrid& grid, QWidget* parent)
    : QTableView(parent), model_(new GridModel(grid, this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Single selection holds until setWholeRowSelection or setRangeSelection widens it.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Widths are fitted to the text; a cell too narrow cuts its text rather than adding "...".
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new CellDelegate(this));
    // Tab leaves the grid for the next control instead of stepping between cells.
    setTabKeyNavigation(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    // Clicking a header neither selects its row or column nor sorts.
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionsClickable(false);
    // A minimum of 1 lets narrow grid widths show as they are, instead of being widened to the
    // style's minimum.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    // Borders cannot be dragged until setColumnsMovable switches the mode to Interactive.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultSectionSize(TableGrid::kDefaultColWidth);
    verticalHeader()->setDefaultSectionSize(TableGrid::kDefaultRowHeight);
    // The column header is fixed at one row's height, so it matches the data rows.
    horizontalHeader()->setFixedHeight(TableGrid::kDefaultRowHeight);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Both signals carry the user's header actions back into the grid.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &GridView::columnMovedByUser);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &GridView::columnResizedByUser);
    // Headers, widths and the current cell are applied for the grid as it is handed in.
    showGrid();
}

void GridView::beginChange() {
    // Rebuilding the header resizes its sections; those are not the user's widths.
    applyingWidths_ = true;
    model_->beginResetModel();
}

void GridView::endChange() {
    // The reset ends first, so the headers have the grid's new section count before showGrid
    // resizes them.
    model_->endResetModel();
    showGrid();
}

void GridView::showGrid() {
    applyingWidths_ = true;
    applyHeaders();
    applyColumnWidths();
    // The flag brackets only the header and width writes; selecting the current cell afterwards is
    // not a width change.
    applyingWidths_ = false;
    showGridCurrentCell();
}

void GridView::applyHeaders() {
    const TableGrid& g = model_->grid();
    horizontalHeader()->setVisible(g.fixedRows() > 0);
    // Each header is shown only when its fixed row or column exists.
    verticalHeader()->setVisible(g.fixedCols() > 0);
    if (g.fixedCols() > 0) {
        // The vertical header takes column 0's width, so the fixed column keeps its grid width.
        verticalHeader()->setFixedWidth(g.colWidth(0));
    }
}

void GridView::applyColumnWidths() {
    const TableGrid& g = model_->grid();
    for (int c = 0; c < model_->columnCount(); ++c) {
        // Model column c is grid column c plus the fixed count, so with one fixed column, section
        // 0 gets grid column 1's width.
        horizontalHeader()->resizeSection(c, g.colWidth(model_->gridCol(c)));
    }
}

void GridView::showGridCurrentCell() {
    const TableGrid& g = model_->grid();
    // Grid coordinates become model ones by subtracting the fixed counts. A current cell inside
    // the fixed row or column gives an invalid index, and nothing is selected.
    const int row = g.currentRow() - g.fixedRows();
    const int col = g.currentCol() - g.fixedCols();
    const QModelIndex index = model_->index(row, col);
    if (!index.isValid()) {
        return;
    }
    // ClearAndSelect drops any earlier selection. With whole rows, the Rows flag widens it to the
    // full row.
    QItemSelectionModel::SelectionFlags command = QItemSelectionModel::ClearAndSelect;
    if (wholeRows_) {
        command |= QItemSelectionModel::Rows;
    }
    // This fires currentChanged, which writes the same cell back into the grid.
    selectionModel()->setCurrentIndex(index, command);
}

void GridView::setWholeRowSelection(bool on) {
    wholeRows_ = on;
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Both whole rows and ranges need contiguous selection, so turning one off keeps the mode the
    // other still needs.
    setSelectionMode(on || rangeSelection_ ? QAbstractItemView::ContiguousSelection
                                           : QAbstractItemView::SingleSelection);
    // The current cell is reselected so that switching to whole rows selects its row at once.
    showGridCurrentCell();
}

void GridView::setRangeSelection(bool on) {
    rangeSelection_ = on;
    setSelectionMode(on || wholeRows_ ? QAbstractItemView::ContiguousSelection
                                      : QAbstractItemView::SingleSelection);
}

void GridView::setColumnsMovable(bool on) {
    horizontalHeader()->setSectionsMovable(on);
    // Border resizing is allowed exactly when header dragging is.
    horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void GridView::setHorizontalLinesOnly(bool on) {
    // The view's own grid lines are turned off while the delegate draws row lines. Each call
    // installs a new delegate parented to the view.
    setShowGrid(!on);
    if (on) {
        setItemDelegate(new HorizontalLineDelegate(this));
    } else {
        setItemDelegate(new CellDelegate(this));
    }
}

TextMeasure GridView::textMeasure() const {
    // Each call builds a new advance table in the view's current font.
    return MakeTextMeasure(font());
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // While a selection is being extended, Qt's current index is the moving end, but the grid
    // keeps the anchor as its current cell.
    if (current.isValid() && !extendingSelection_) {
        model_->grid().setCurrentCell(model_->gridCol(current.column()),
                                      model_->gridRow(current.row()));
    }
}

void GridView::mousePressEvent(QMouseEvent* event) {
    // A Shift-click extends from the anchor, while a plain click moves the grid's current cell.
    extendingSelection_ = event->modifiers().testFlag(Qt::ShiftModifier);
    QTableView::mousePressEvent(event);
    extendingSelection_ = false;
}

void GridView::mouseMoveEvent(QMouseEvent* event) {
    // A drag stretches the range from the pressed cell, which stays the current one.
    extendingSelection_ = event->buttons() != Qt::NoButton;
    QTableView::mouseMoveEvent(event);
    extendingSelection_ = false;
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
    // A release never moves the grid's current cell.
    extendingSelection_ = true;
    QTableView::mouseReleaseEvent(event);
    extendingSelection_ = false;
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    // QTableView handles the event first, and only the left button emits.
    if (event->button() == Qt::LeftButton) {
        emit gridDoubleClicked();
    }
}

void GridView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Unmodified Enter stands in for a double-click only when something listens to
    // gridDoubleClicked. Otherwise it falls through to QTableView.
    if (enter && event->modifiers() == Qt::NoModifier &&
        isSignalConnected(QMetaMethod::fromSignal(&GridView::gridDoubleClicked))) {
        // The keyboard's double-click: the current column, as the mouse would have chosen it.
        event->accept();
        emit gridDoubleClicked();
        return;
    }
    // Shift with the arrow keys extends the selection and keeps the grid's current cell at the
    // anchor.
    extendingSelection_ = event->modifiers().testFlag(Qt::ShiftModifier);
    QTableView::keyPressEvent(event);
    extendingSelection_ = false;
}

void GridView::contextMenuEvent(QContextMenuEvent* event) {
    if (popupMenu_ == nullptr) {
        // Ignoring the event passes the right-click on to the containing widget.
        event->ignore();
        return;
    }
    popupMenu_->popup(event->globalPos());
    event->accept();
}

void GridView::columnMovedByUser(int /*logical*/, int oldVisual, int newVisual) {
    // The grid holds the column order: undo the header's own move and move the grid's cells
    // and width instead, so saving and copying see the order on screen.
    {
        const QSignalBlocker blocker(horizontalHeader());
        // The blocker stops this reversing move from emitting sectionMoved into this slot again.
        horizontalHeader()->moveSection(newVisual, oldVisual);
    }
    const int from = model_->gridCol(oldVisual);
    // With one fixed column, dragging visual 0 to 2 moves grid column 1 to 3.
    const int to = model_->gridCol(newVisual);
    // A column mover opens its own Change. Without one, the Change here makes the view reread
    // headers and widths after the move.
    if (columnMover_) {
        columnMover_(from, to);
        return;
    }
    const Change change(this);
    model_->grid().moveColumn(from, to);
}

void GridView::columnResizedByUser(int logical, int /*oldSize*/, int newSize) {
    // Widths the view writes itself are not echoed back into the grid.
    if (applyingWidths_) {
        return;
    }
    const int col = model_->gridCol(logical);
    // Sections beyond the grid's column count are not written.
    if (col < model_->grid().colCount()) {
        model_->grid().setColWidth(col, newSize);
    }
}
