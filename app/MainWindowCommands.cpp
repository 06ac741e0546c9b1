// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: loading a table and adding its header, naming the compared
// fields, running the merge and the merges by hand, saving and copying the tables. Each
// gathers the user's choices, calls the core and shows what changed.
#include "app/ClipboardExport.h"
#include "app/StatusStrip.h"
#include "app/Unit1.h"
#include "app/Unit4.h"
#include "app/WindowLoadFeedback.h"
#include "ent/Unit3.h"
#include "files/TableExport.h"
#include "load/TableLoad.h"
#include "merge/AcceptSuggestions.h"
#include "merge/ManualMerge.h"
#include "merge/MergeSummaryText.h"
#include "merge/Unit2.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <span>

namespace {

// The hourglass of a load, taken back on every way out of it.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The three result grids, each closed to its view while a merge writes their tables.
class ResultGridsChange {
public:
    explicit ResultGridsChange(TForm1& form)
        : merged_(form.StringGrid3), left_(form.StringGrid5), right_(form.StringGrid6) {}

private:
    GridView::Change merged_;
    GridView::Change left_;
    GridView::Change right_;
};

// The path chosen in a file dialog, or none when it was cancelled. The dialog keeps the name
// selected, so its next showing opens on it whichever table it is for.
std::optional<std::string> AskPath(QFileDialog* dialog) {
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog->selectedFiles().constFirst();
    dialog->selectFile(chosen);
    return QFile::encodeName(chosen).toStdString();
}

} // namespace

void FillFieldList(QListWidget* fieldList, const std::vector<std::string>& names) {
    fieldList->clear();
    for (const auto& name : names) {
        auto* item = new QListWidgetItem(DecodeCp1252(name), fieldList);
        item->setData(Qt::UserRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

std::vector<FieldItem> FieldItems(const QListWidget* fieldList) {
    std::vector<FieldItem> items;
    items.reserve(static_cast<size_t>(fieldList->count()));
    for (int i = 0; i < fieldList->count(); ++i) {
        const QListWidgetItem* item = fieldList->item(i);
        items.push_back({item->data(Qt::UserRole).toByteArray().toStdString(),
                         item->checkState() == Qt::Checked});
    }
    return items;
}

// ---- Loading -------------------------------------------------------------------------------

void TForm1::LoadTable(GridView* grid, QListWidget* fieldList) {
    PageControl1->setCurrentWidget(TabSheet1);
    const auto path = AskPath(OpenDialog1);
    if (!path) {
        return;
    }
    LoadTableFromPath(grid, fieldList, *path);
}

void TForm1::LoadTableFromPath(GridView* grid, QListWidget* fieldList, const std::string& path) {
    PageControl1->setCurrentWidget(TabSheet1);
    const WaitCursor hourglass;
    // Opened first: a name typed wrong costs nothing of the table shown.
    OpenTableFile file(path);
    // The load is still running while the ENT filter dialog asks its question, so the hourglass
    // stays set over it.
    const AskEntSettings askEnt = [this]() -> std::optional<EntFilterSettings> {
        return entDialog_ != nullptr ? entDialog_->AskSettings()
                                     : std::optional<EntFilterSettings>{};
    };
    // The table is read into a grid of its own: the one shown stays whole and drawn behind the
    // progress dialog, and a load the user cancels leaves it, its field list and the slots as
    // they were.
    TableGrid loaded;
    const auto showLoaded = [grid, &loaded] {
        const GridView::Change change(grid);
        grid->grid() = std::move(loaded);
    };
    std::vector<std::string> names;
    try {
        WindowLoadFeedback feedback(this, ProgressBar1);
        names = LoadTableFromFile(loaded, std::move(file), path, feedback, askEnt, measure_);
    } catch (const LoadCancelled&) {
        return;
    } catch (...) {
        // A failed read shows what it left of the table (emptied) and no fields.
        fieldList->clear();
        showLoaded();
        throw;
    }
    showLoaded();
    TableLoaded = true;
    FillFieldList(fieldList, names);
    // A slot keeps comparing the field it names, not whatever column now sits at its index.
    const Side side = grid == StringGrid1 ? Side::Table1 : Side::Table2;
    if (FollowReloadedTable(Slots, side, grid->grid())) {
        SpeedButton3->setEnabled(StartAllowed(TableLoaded, Slots));
    }
    ShowSlots();
}

void TForm1::SpeedButton1Click() {
    LoadTable(StringGrid1, CheckListBox1);
}

void TForm1::SpeedButton2Click() {
    LoadTable(StringGrid2, CheckListBox2);
}

void TForm1::AddHeaderRow(GridView* grid, QListWidget* fieldList) {
    std::vector<std::string> names;
    {
        const GridView::Change change(grid);
        names = AddGenericHeader(grid->grid(), measure_);
    }
    FillFieldList(fieldList, names);
}

void TForm1::SpeedButton20Click() {
    AddHeaderRow(StringGrid1, CheckListBox1);
}

void TForm1::SpeedButton22Click() {
    AddHeaderRow(StringGrid2, CheckListBox2);
}

// ---- Compared-field slots -------------------------------------------------------------------

void TForm1::ShowSlots() {
    const GridView::Change change(StringGrid4);
    for (int slot = 0; slot < 4; ++slot) {
        for (int side = 0; side < 2; ++side) {
            SlotTable.setCell(side, slot + 1,
                              Slots.names[static_cast<size_t>(slot)][static_cast<size_t>(side)]);
        }
    }
}

void TForm1::ChooseField(Side side, GridView* grid) {
    {
        const GridView::Change change(grid);
        ChooseCompareField(Slots, side, grid->grid(), grid->grid().currentCol());
    }
    ShowSlots();
    UpdateStartButton();
}

void TForm1::StringGrid1DblClick() {
    ChooseField(Side::Table1, StringGrid1);
}

void TForm1::StringGrid2DblClick() {
    ChooseField(Side::Table2, StringGrid2);
}

void TForm1::ClearField(Side side, int slot) {
    ClearCompareField(Slots, side, slot);
    ShowSlots();
}

void TForm1::UpdateStartButton() {
    if (StartAllowed(TableLoaded, Slots)) {
        SpeedButton3->setEnabled(true);
    }
}

// ---- Merging --------------------------------------------------------------------------------

void TForm1::SpeedButton3Click() {
    const MergeInputs inputs{
        Table1,
        Table2,
        Slots.table1Fields,
        Slots.table2Fields,
        FieldItems(CheckListBox1),
        FieldItems(CheckListBox2),
        KeyOptions{CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked()}};
    MergedTableUnsaved = true;
    const ResolveAmbiguity resolve = [this](int table1Row, std::span<const int> candidates,
                                            QuestionNumber question) -> std::optional<int> {
        if (ambiguityDialog_ == nullptr) {
            return std::nullopt;
        }
        return ambiguityDialog_->ResolveAmbiguity(Table1, Table2, table1Row, candidates, question);
    };
    // The unmerged rows' page is behind the ambiguity questions; the merged table comes last.
    PageControl1->setCurrentWidget(TabSheet2);
    {
        const ResultGridsChange results(*this);
        RunAmbiguousRows =
            RunMerge(inputs, MergeResults{MergedTable, Unmerged1, Unmerged2}, resolve, measure_)
                .ambiguousRows;
    }
    ShowRunCounts();
    StringGrid3->setColumnsMovable(MergedTable.fixedRows() > 0);
    PageControl1->setCurrentWidget(TabSheet3);
}

void TForm1::SpeedButton21Click() {
    const auto items1 = FieldItems(CheckListBox1);
    const auto items2 = FieldItems(CheckListBox2);
    {
        const ResultGridsChange results(*this);
        MergeSelectedRows(MergedTable, Unmerged1, Unmerged1.currentRow(), Unmerged2,
                          Unmerged2.currentRow(), items1, items2);
    }
    MergedTableUnsaved = true;
    ShowRunCounts();
}

void TForm1::ShowRunCounts() {
    const MergeSummary counts =
        CountResultRows(MergedTable, Unmerged1, Unmerged2, RunAmbiguousRows);
    StatusText->setText(QString::fromUtf8(kStatusStripText) + QStringLiteral("   \u2014   ") +
                        QString::fromStdString(MergeSummaryText(counts)));
}

void TForm1::ProposeMatchesClick() {
    const auto ticked = suggestionsDialog_->ChooseSuggestions(
        Unmerged1, Unmerged2, Slots.table1Fields, Slots.table2Fields);
    if (!ticked) {
        return;
    }
    const ResultGridsChange results(*this);
    MergeSuggestedPairs(MergedTable, Unmerged1, Unmerged2, ChooseOneToOne(*ticked, 0),
                        FieldItems(CheckListBox1), FieldItems(CheckListBox2));
}

// ---- Saving and copying ---------------------------------------------------------------------

bool TForm1::SaveGrid(const TableGrid& grid) {
    if (const auto path = AskPath(SaveDialog1)) {
        SaveGridAsCsv(grid, *path);
        return true;
    }
    return false;
}

void TForm1::CopyGrid(const TableGrid& grid) {
    CopyGridToClipboard(grid);
}

void TForm1::Sauver1Click() {
    SaveGrid(Table1);
}
void TForm1::Sauver2Click() {
    SaveGrid(Table2);
}
void TForm1::Sauver3Click() {
    if (SaveGrid(MergedTable)) {
        MergedTableUnsaved = false;
    }
}
void TForm1::Sauver5Click() {
    SaveGrid(Unmerged1);
}
void TForm1::Sauver6Click() {
    SaveGrid(Unmerged2);
}
void TForm1::Copierletableau2Click() {
    CopyGrid(Table1);
}
void TForm1::Copierletableau3Click() {
    CopyGrid(Table2);
}
void TForm1::CopierleTableau4Click() {
    CopyGrid(MergedTable);
    MergedTableUnsaved = false;
}
void TForm1::Copierletableau5Click() {
    CopyGrid(Unmerged1);
}
void TForm1::CopierleTableau6Click() {
    CopyGrid(Unmerged2);
}
