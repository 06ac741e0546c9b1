// SPDX-License-Identifier: GPL-3.0-or-later
// The on-screen form of a TableGrid: a Qt model that reads the grid in place and a table view
// that draws its fixed row and column as headers and keeps the grid's current cell in step.
#pragma once

#include "table/GridOperations.h"
#include "table/TableGrid.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QTableView>

#include <functional>
#include <utility>

class QMenu;

/// Qt model reading a TableGrid directly; no per-cell copies. data() decodes CP1252.
/// Fixed rows and columns of the grid are not model cells: they are served as header data.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GridModel(TableGrid& grid, QObject* parent);

    /// The grid read, borrowed from the caller of the constructor: it must outlive the model.
    TableGrid& grid() { return grid_; }

    /// The grid row and column a model cell stands for.
    [[nodiscard]] int gridRow(int modelRow) const { return modelRow + grid_.fixedRows(); }
    [[nodiscard]] int gridCol(int modelCol) const { return modelCol + grid_.fixedCols(); }

    /// The background of a cell, by grid column and row; an invalid colour leaves the style's.
    using CellBackground = std::function<QColor(int gridCol, int gridRow)>;
    /// Colours the cells through their background (Qt::BackgroundRole); none, the default,
    /// leaves every cell the style's. It is read whenever a cell is drawn, so it must follow the
    /// grid as it is.
    void setCellBackground(CellBackground background) { cellBackground_ = std::move(background); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // The view's GridView::Change opens and closes the model's reset around a grid change.
    friend class GridView;

    TableGrid& grid_;
    CellBackground cellBackground_;
};

/// A QTableView over one TableGrid: fixed rows/cols drawn as headers (hidden otherwise), column
/// widths from the grid, rows 24 px, no editing, current cell kept in step with the grid's.
class GridView : public QTableView {
    Q_OBJECT
public:
    /// Shows `grid`, which must outlive the view; the view changes only its current cell, its
    /// column order and its widths (as the user moves them).
    explicit GridView(TableGrid& grid, QWidget* parent = nullptr);

    /// The one way to change a shown grid: every change of the grid's content, extent, fixed
    /// counts, current cell or widths happens while a Change of its view is alive. Opened, the
    /// view stops reading the grid, so it never sees it half-changed through a stale shape;
    /// closed, it rereads it whole (model reset, headers, widths, current cell).
    class Change {
    public:
        explicit Change(GridView* view) : view_(view) { view_->beginChange(); }
        ~Change() { view_->endChange(); }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        GridView* view_;
    };

    TableGrid& grid() { return model_->grid(); }
    GridModel* gridModel() { return model_; }

    /// Whole rows (grids 5, 6 and the dialog grids): a click selects a row, a drag a run; the
    /// grid's current row is selected at once.
    void setWholeRowSelection(bool on);
    /// A rectangular range by dragging, besides the single cell.
    void setRangeSelection(bool on);
    /// Columns moved by dragging their header and resized by dragging its borders (grid 3 once
    /// its header row is fixed); the grid's cells and widths follow.
    void setColumnsMovable(bool on);
    /// Who moves the grid's columns when the user drags one (from, to: grid columns), opening
    /// the view's Change itself; unset, the view moves them.
    void setColumnMover(std::function<void(int from, int to)> mover) {
        columnMover_ = std::move(mover);
    }
    /// Only horizontal lines between cells (the unmerged-left grid).
    void setHorizontalLinesOnly(bool on);
    /// The menu a right-click shows; none lets the click go to the containing widget.
    void setPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    [[nodiscard]] QMenu* popupMenu() const { return popupMenu_; }

    /// Text widths in this view's font, for FitColumnWidths.
    [[nodiscard]] TextMeasure textMeasure() const;

signals:
    /// A double-click anywhere in the grid, also beside or below the cells; also Enter or
    /// Return on a grid whose double-click does something.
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
    void beginChange();
    void endChange();
    /// Headers, widths and current cell as the grid has them now.
    void showGrid();
    void applyHeaders();
    void applyColumnWidths();
    void showGridCurrentCell();
    void columnMovedByUser(int logical, int oldVisual, int newVisual);
    void columnResizedByUser(int logical, int oldSize, int newSize);

    GridModel* model_;
    QMenu* popupMenu_ = nullptr;
    std::function<void(int from, int to)> columnMover_;
    bool rangeSelection_ = false;
    bool wholeRows_ = false;
    // True while the current index moves because a selection is being extended (Shift or a
    // drag): the grid's current cell is then the anchor, not the moving end.
    bool extendingSelection_ = false;
    // True while a change writes widths into the header, so they are not echoed to the grid.
    bool applyingWidths_ = false;
};

/// Width of a text as drawn in a font, from a per-byte advance table built once per font.
[[nodiscard]] TextMeasure MakeTextMeasure(const QFont& font);

/// The screen form of a cell's Windows-1252 bytes.
[[nodiscard]] QString DecodeCp1252(std::string_view text);
