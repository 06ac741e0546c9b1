// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's safety around the hand work: undo and redo of the result steps, the manual
// merge's button that names the rows it joins, the preview of what "Démarrer" would give, and
// the choices remembered for each pair of table layouts.
#include "app/PreviewRunner.h"
#include "app/ResultGridsChange.h"
#include "app/StatusStrip.h"
#include "app/Unit1.h"
#include "app/WindowSettings.h"
#include "merge/MergeSummaryText.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {} // namespace

// ---- Undo and redo --------------------------------------------------------------------------

void TForm1::UndoClick() {
    {
        // The ResultGridsChange lives only in this inner block, so the three result grids are
        // closed to their views while the step rewrites their tables and are reopened before
        // FollowHistory reads them again.
        const ResultGridsChange results(*this);
        History.undo();
    }
    FollowHistory();
}

void TForm1::RedoClick() {
    {
        const ResultGridsChange results(*this);
        History.redo();
    }
    FollowHistory();
}

void TForm1::FollowHistory(bool showCounts) {
    // The merge counts as unsaved only after a run, and only while the history stands somewhere
    // other than the position recorded in savedPosition_; stepping back to that position clears
    // the flag again.
    MergedTableUnsaved = mergeRan_ && savedPosition_ != History.position();
    UndoAction->setEnabled(History.canUndo());
    RedoAction->setEnabled(History.canRedo());
    // Columns of the merged grid can be dragged only when its table has a header row.
    StringGrid3->setColumnsMovable(MergedTable.fixedRows() > 0);
    // Before any run, or when the caller asks for no counts, the strip shows its own text instead
    // of the run's counts.
    if (!mergeRan_ || !showCounts) {
        StatusText->setText(QString::fromUtf8(kStatusStripText));
    } else {
        ShowRunCounts();
    }
    // A step can change the unmerged rows, so the join button and its tooltip are worked out again
    // from the rows still picked.
    UpdateJoinButton();
}

// ---- The manual merge's button --------------------------------------------------------------

int TForm1::PickedRow(GridView* grid) {
    const TableGrid& table = grid->grid();
    const int row = table.currentRow();
    // Zero means no row. Header rows, row 0 and rows past the end never count, which lets callers
    // test for a pick with > 0.
    if (row < table.fixedRows() || row <= 0 || row >= table.rowCount()) {
        return 0;
    }
    // Model rows start after the fixed rows, so with one fixed row, table row 5 is model row 4. A
    // current row that is not also selected gives 0.
    const QModelIndex index = grid->model()->index(row - table.fixedRows(), 0);
    return grid->selectionModel()->isRowSelected(index.row(), QModelIndex()) ? row : 0;
}

QString TForm1::RowLabel(Side side, int row) const {
    const TableGrid& table = side == Side::Table1 ? Unmerged1 : Unmerged2;
    const SlotColumns& fields = side == Side::Table1 ? Slots.table1Fields : Slots.table2Fields;
    QStringList values;
    // A column of 0 is a slot with no field and is skipped, as are empty cells. Fields holding
    // "Dupont" and "Jean" in row 12 give "Dupont Jean (ligne 12)".
    for (const int column : fields) {
        if (column > 0 && !table.cell(column, row).empty()) {
            values << DecodeCp1252(table.cell(column, row)).trimmed();
        }
    }
    // When no compared field has a value, column 1 is used, so the label is more than the row
    // number.
    if (values.isEmpty() && table.colCount() > 1) {
        values << DecodeCp1252(table.cell(1, row)).trimmed();
    }
    // Column 0 holds the row's number in its table, the one the user sees beside it.
    return QStringLiteral("%1 (ligne %2)")
        .arg(values.join(QLatin1Char(' ')), DecodeCp1252(table.cell(0, row)).trimmed());
}

void TForm1::UpdateJoinButton(bool announce) {
    const int left = PickedRow(StringGrid5);
    const int right = PickedRow(StringGrid6);
    // The button needs a picked row in both unmerged grids. A 0 from either grid disables it and
    // shows the tooltip that asks for both.
    const bool ready = left > 0 && right > 0;
    SpeedButton21->setEnabled(ready);
    if (!ready) {
        SpeedButton21->setToolTip(
            QStringLiteral("Choisir une ligne dans chacune des deux tables non fusionnées"));
        return;
    }
    const QString join = QStringLiteral("Joindre : %1 \u2194 %2")
                             .arg(RowLabel(Side::Table1, left), RowLabel(Side::Table2, right));
    SpeedButton21->setToolTip(join);
    // The status note is written only when asked, as on a selection change in either unmerged
    // grid; otherwise only the tooltip changes.
    if (announce) {
        StatusNote->setText(join);
    }
}

// ---- The preview ----------------------------------------------------------------------------

bool TForm1::PreviewRunning() const {
    return preview_->running();
}

void TForm1::StopPreview() {
    preview_->stop();
}

void TForm1::RequestPreview() {
    // The running preview is stopped even when no new one starts, so a count for settings that are
    // gone is never told.
    StopPreview();
    // Every slot in use names a field on both sides, and "Démarrer" could run.
    bool ready = StartAllowed(TableLoaded, Slots);
    for (const auto& slot : Slots.names) {
        ready = ready && slot[0].empty() == slot[1].empty();
    }
    if (!ready) {
        // Only a note beginning with "Aper" is cleared; any other note stays.
        if (StatusNote->text().startsWith(QStringLiteral("Aper"))) {
            StatusNote->clear();
        }
        return;
    }
    MergeSettings settings;
    settings.table1Fields = Slots.table1Fields;
    settings.table2Fields = Slots.table2Fields;
    settings.items1 = FieldItems(CheckListBox1);
    settings.items2 = FieldItems(CheckListBox2);
    settings.options =
        KeyOptions{CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked()};
    // The tables are passed by reference and read on the preview's thread, so StopPreview must run
    // before either table changes.
    preview_->start(Table1, Table2, std::move(settings));
}

// ---- Remembered choices ---------------------------------------------------------------------

void TForm1::RememberLayoutChoices() {
    // The key is built from both tables' layouts, so nothing is remembered until both are loaded.
    if (!loaded1_ || !loaded2_) {
        return;
    }
    LayoutChoices choices;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        for (const Side side : {Side::Table1, Side::Table2}) {
            const int column = Slots.columnOf(slot, side);
            // A side of a slot is recorded only when it has a column or a name. Other entries stay
            // unset, and RestoreLayoutChoices skips them.
            if (column != 0 || !Slots.nameOf(slot, side).empty()) {
                choices.columns[SlotIndex(slot)][SideIndex(side)] = column;
            }
        }
    }
    for (const auto& [list, ticked] :
         {std::pair{CheckListBox1, &choices.ticked1}, std::pair{CheckListBox2, &choices.ticked2}}) {
        // Ticked fields are kept by their position in the list, not by their name.
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked) {
                ticked->push_back(i);
            }
        }
    }
    choices.options = {CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked()};
    // Storing the key here keeps RestoreLayoutChoices from putting these same choices back over
    // the current ones.
    shownLayout_ = LayoutPairKey(Table1, Table2);
    RememberChoices(shownLayout_, choices);
}

void TForm1::RestoreLayoutChoices() {
    if (!loaded1_ || !loaded2_) {
        return;
    }
    const QString layouts = LayoutPairKey(Table1, Table2);
    // Choices are restored only when the pair of layouts differs from the one shown. Loading
    // tables of the same layouts keeps the current choices.
    if (layouts == shownLayout_) {
        return;
    }
    shownLayout_ = layouts;
    const auto choices = RememberedChoices(layouts);
    if (!choices) {
        return;
    }
    for (const auto& [list, ticked] : {std::pair{CheckListBox1, &choices->ticked1},
                                       std::pair{CheckListBox2, &choices->ticked2}}) {
        for (int i = 0; i < list->count(); ++i) {
            list->item(i)->setCheckState(Qt::Unchecked);
        }
        for (const int item : *ticked) {
            // Positions past the end of a shorter list are skipped.
            if (item < list->count()) {
                list->item(item)->setCheckState(Qt::Checked);
            }
        }
    }
    {
        // The options first: each change asks for a preview, which the slots then replace.
        const QSignalBlocker block1(CheckBox1);
        const QSignalBlocker block2(CheckBox2);
        const QSignalBlocker block3(CheckBox3);
        CheckBox1->setChecked(choices->options[0]);
        CheckBox2->setChecked(choices->options[1]);
        CheckBox3->setChecked(choices->options[2]);
    }
    // The slots as the user chose them: emptied, then each remembered column double-clicked in
    // slot order, so slot 1 sorts its table as a double-click does.
    StopPreview();
    // Every slot is emptied on both sides before any is chosen, so no earlier choice stays beside
    // the remembered ones.
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        ClearCompareField(Slots, Side::Table1, slot);
        ClearCompareField(Slots, Side::Table2, slot);
    }
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        for (const Side side : {Side::Table1, Side::Table2}) {
            const auto& column = choices->columns[SlotIndex(slot)][SideIndex(side)];
            GridView* grid = side == Side::Table1 ? StringGrid1 : StringGrid2;
            // Columns beyond the table's width are skipped. The Change closes the grid to its view
            // while the field is chosen, since choosing it may sort the table.
            if (column && *column < grid->grid().colCount()) {
                const GridView::Change change(grid);
                ChooseCompareField(Slots, side, grid->grid(), *column);
            }
        }
    }
    ShowSlots();
    UpdateStartButton();
}

void TForm1::ResetSettingsClick() {
    ForgetWindowSettings();
    // With the key cleared, the next RestoreLayoutChoices applies remembered choices even to the
    // same pair of tables.
    shownLayout_.clear();
    StatusNote->setText(QStringLiteral("Réglages réinitialisés"));
}
