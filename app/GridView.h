// The on-screen form of a TableGrid: a Qt model that reads the grid in place and a table view
// that draws its fixed row and column as headers and keeps the grid's current cell in step.
#pragma once

#include "table/GridOperations.h"
#include "table/TableGrid.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QTableView>

class QMenu;

/// Qt model reading a TableGrid directly; no per-cell copies. data() decodes CP1252.
/// Fixed rows and columns of the grid are not model cells: they are served as header data.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GridModel(TableGrid& grid, QObject* parent);

    TableGrid& grid() { return grid_; }
    /// Rereads the whole grid; call after a core command changed it.
    void reload();
    /// Opens and closes a reset around a core command that changes the grid's shape.
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }

    /// The grid row and column a model cell stands for.
    [[nodiscard]] int gridRow(int modelRow) const { return modelRow + grid_.fixedRows(); }
    [[nodiscard]] int gridCol(int modelCol) const { return modelCol + grid_.fixedCols(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TableGrid& grid_;
};

/// A QTableView over one TableGrid: fixed rows/cols drawn as headers (hidden otherwise), column
/// widths from the grid, rows 24 px, no editing, current cell kept in step with the grid's.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(TableGrid& grid, QWidget* parent = nullptr);

    TableGrid& grid() { return model_->grid(); }
    GridModel* gridModel() { return model_; }

    /// After any command changed the grid: model reset, headers, widths, current cell.
    void refresh();
    /// Brackets a command that changes the grid, so the view never reads it half-changed
    /// through a stale shape; the end does what refresh() does.
    void beginGridChange();
    void endGridChange();
    /// Whole rows (grids 5, 6 and the dialog grids): a click selects a row, a drag a run.
    void setWholeRowSelection(bool on);
    /// A rectangular range by dragging, besides the single cell.
    void setRangeSelection(bool on);
    /// Columns moved by dragging their header and resized by dragging its borders (grid 3 once
    /// its header row is fixed); the grid's cells and widths follow.
    void setColumnsMovable(bool on);
    /// Only horizontal lines between cells (the unmerged-left grid).
    void setHorizontalLinesOnly(bool on);
    /// The menu a right-click shows; none lets the click go to the containing widget.
    void setPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    [[nodiscard]] QMenu* popupMenu() const { return popupMenu_; }

    /// Text widths in this view's font, for FitColumnWidths.
    [[nodiscard]] TextMeasure textMeasure() const;

signals:
    /// A double-click anywhere in the grid, also beside or below the cells.
    void gridDoubleClicked();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyHeaders();
    void applyColumnWidths();
    void showGridCurrentCell();
    void columnMovedByUser(int logical, int oldVisual, int newVisual);
    void columnResizedByUser(int logical, int oldSize, int newSize);

    GridModel* model_;
    QMenu* popupMenu_ = nullptr;
    bool rangeSelection_ = false;
    bool wholeRows_ = false;
    // True while the current index moves because a selection is being extended (Shift or a
    // drag): the grid's current cell is then the anchor, not the moving end.
    bool extendingSelection_ = false;
    // True while refresh() writes widths into the header, so they are not echoed to the grid.
    bool applyingWidths_ = false;
};

/// Width of a text as drawn in a font, from a per-byte advance table built once per font.
[[nodiscard]] TextMeasure MakeTextMeasure(const QFont& font);

/// The screen form of a cell's Windows-1252 bytes.
[[nodiscard]] QString DecodeCp1252(std::string_view text);
