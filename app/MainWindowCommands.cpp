// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: loading a table and adding its header, naming the compared
// fields, running the merge and the merges by hand, saving and copying the tables. Each
// gathers the user's choices, calls the core and shows what changed.
#include "app/ClipboardExport.h"
#include "app/FileDialogs.h"
#include "app/PreviewRunner.h"
#include "app/ResultGridsChange.h"
#include "app/SheetChoiceDialog.h"
#include "app/StatusStrip.h"
#include "app/Unit1.h"
#include "app/Unit4.h"
#include "app/WindowLoadFeedback.h"
#include "app/WindowSettings.h"
#include "ent/Unit3.h"
#include "files/TableExport.h"
#include "files/XlsxWriter.h"
#include "load/TableLoad.h"
#include "merge/AcceptSuggestions.h"
#include "merge/ManualMerge.h"
#include "merge/MergeSummaryText.h"
#include "merge/Unit2.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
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

// The path chosen in a file dialog, or none when it was cancelled.
std::optional<QString> AskPath(QFileDialog* dialog) {
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog->selectedFiles().constFirst();
}

// Opens the dialog in `folder` (when it exists) with `name` in its name box.
void PrepareFileDialog(QFileDialog* dialog, const QString& folder, const QString& name) {
    if (!folder.isEmpty() && QDir(folder).exists()) {
        dialog->setDirectory(folder);
    }
    dialog->selectFile(name);
    // An empty name leaves the box as the last showing left it: emptied by hand.
    if (QLineEdit* box = FileNameBox(dialog)) {
        box->setText(name);
    }
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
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
    // Each table's dialog offers that table's last file, never the other's; a table never
    // loaded starts beside the other one.
    const Side side = grid == StringGrid1 ? Side::Table1 : Side::Table2;
    const Side other = side == Side::Table1 ? Side::Table2 : Side::Table1;
    QString last = LastTableFile(side);
    const QString folder = !last.isEmpty() ? QFileInfo(last).absolutePath()
                           : !LastTableFile(other).isEmpty()
                               ? QFileInfo(LastTableFile(other)).absolutePath()
                               : QString();
    PrepareFileDialog(OpenDialog1, folder, last.isEmpty() ? QString() : QFileInfo(last).fileName());
    const auto path = AskPath(OpenDialog1);
    if (!path) {
        return;
    }
    LoadTableFromPath(grid, fieldList, LocalPath(*path));
}

void TForm1::LoadTableFromPath(GridView* grid, QListWidget* fieldList, const std::string& path) {
    PageControl1->setCurrentWidget(TabSheet1);
    const QFileInfo named(QFile::decodeName(path.c_str()));
    // A workbook of several sheets asks which one first; a cancel changes nothing. Only a
    // regular file is looked into beforehand: a pipe's bytes are read once, by the load.
    SheetRequest sheet;
    std::string sheetName;
    sheet.chosenName = &sheetName;
    if (named.isFile()) {
        const std::vector<std::string> sheets = ListTableSheets(path);
        if (sheets.size() > 1) {
            const auto chosen = AskSheet(this, named.fileName(), sheets);
            if (!chosen) {
                return;
            }
            sheet.choice.number = *chosen;
        }
    }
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
    const auto showLoaded = [this, grid, &loaded] {
        StopPreview();
        const GridView::Change change(grid);
        grid->grid() = std::move(loaded);
    };
    std::vector<std::string> names;
    try {
        WindowLoadFeedback feedback(this, ProgressBar1);
        names = LoadTableFromFile(loaded, std::move(file), path, feedback, askEnt, measure_,
                                  TextEncoding::Auto, sheet);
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
    const QString loadedFile = QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
    (side == Side::Table1 ? Table1File : Table2File) = loadedFile;
    (side == Side::Table1 ? loaded1_ : loaded2_) = true;
    RememberTableFile(side, loadedFile);
    // The results stay, but what they were made from changed: their steps are no longer undone,
    // and their counts are no longer those of the tables shown.
    const bool saved = savedPosition_ == History.position();
    History.clear();
    savedPosition_ = saved ? std::optional(History.position()) : std::nullopt;
    FollowHistory(false);
    ShowSlots();
    if (!sheetName.empty()) {
        StatusNote->setText(QStringLiteral("%1 : feuille %2")
                                .arg(named.fileName(), QString::fromStdString(sheetName)));
    }
    RestoreLayoutChoices();
    OpenLayoutDecisions();
    RequestPreview();
}

void TForm1::SpeedButton1Click() {
    LoadTable(StringGrid1, CheckListBox1);
}

void TForm1::SpeedButton2Click() {
    LoadTable(StringGrid2, CheckListBox2);
}

void TForm1::AddHeaderRow(GridView* grid, QListWidget* fieldList) {
    std::vector<std::string> names;
    StopPreview();
    {
        const GridView::Change change(grid);
        names = AddGenericHeader(grid->grid(), measure_);
    }
    FillFieldList(fieldList, names);
    RequestPreview();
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
    // Slot 1 sorts the table the preview reads.
    StopPreview();
    {
        const GridView::Change change(grid);
        ChooseCompareField(Slots, side, grid->grid(), grid->grid().currentCol());
    }
    ShowSlots();
    UpdateStartButton();
    RequestPreview();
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
    RequestPreview();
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
    RememberLayoutChoices();
    mergeRan_ = true;
    MergedTableUnsaved = true;
    // The preview is behind the user now; the rows the run leaves selected may be named next.
    StopPreview();
    StatusNote->clear();
    runFields_ =
        DecisionFieldsOf(Table1, Table2, Slots.table1Fields, Slots.table2Fields,
                         IdentifierColumns(CheckListBox1), IdentifierColumns(CheckListBox2));
    // Decisions remembered from an earlier merge of these layouts, if the user takes them.
    const std::unique_ptr<DecisionReplay> replay = AskReplay(inputs);
    const ResolveAmbiguity asked = [this](int table1Row, std::span<const int> candidates,
                                          QuestionNumber question) -> std::optional<int> {
        if (ambiguityDialog_ == nullptr) {
            return std::nullopt;
        }
        const auto answer =
            ambiguityDialog_->ResolveAmbiguity(Table1, Table2, table1Row, candidates, question);
        if (answer) {
            RecordDecision(Verdict::SamePerson, DecidedBy::Question, Table1, table1Row, Table2,
                           *answer);
        }
        return answer;
    };
    const ResolveAmbiguity resolve = replay ? replay->resolver(Table1, Table2, asked) : asked;
    // The unmerged rows' page is behind the ambiguity questions; the merged table comes last.
    PageControl1->setCurrentWidget(TabSheet2);
    {
        const ResultGridsChange results(*this);
        // Whatever the run leaves, the steps before it no longer apply.
        History.clear();
        savedPosition_.reset();
        RunAmbiguousRows =
            RunMerge(inputs, MergeResults{MergedTable, Unmerged1, Unmerged2}, resolve, measure_)
                .ambiguousRows;
    }
    if (replay) {
        // The pairs made by hand last time, merged again as one step the user can undo.
        const DecisionsToApply toApply = replay->thatApply(Unmerged1, Unmerged2);
        {
            const ResultGridsChange results(*this);
            ApplyDecisions(History, toApply, inputs.items1, inputs.items2);
        }
        QStringList said;
        for (const auto& line : DecisionWarnings(DecisionsRead{}, toApply.counts)) {
            said << QString::fromStdString(line);
        }
        StatusNote->setText(said.join(QStringLiteral(" ; ")));
    }
    FollowHistory();
    StringGrid3->setColumnsMovable(MergedTable.fixedRows() > 0);
    PageControl1->setCurrentWidget(TabSheet3);
}

void TForm1::SpeedButton21Click() {
    const auto items1 = FieldItems(CheckListBox1);
    const auto items2 = FieldItems(CheckListBox2);
    // Only rows the user picked: a row that is current without being selected (the grid took
    // the focus) is no choice.
    const int left = PickedRow(StringGrid5);
    const int right = PickedRow(StringGrid6);
    RecordDecision(Verdict::SamePerson, DecidedBy::Hand, Unmerged1, left, Unmerged2, right);
    {
        const ResultGridsChange results(*this);
        History.record([&](RowRemovalRecorder& recorder) {
            if (MergeSelectedRows(MergedTable, Unmerged1, left, Unmerged2, right, items1, items2,
                                  &recorder)) {
                // No next pair is chosen for the user: a second click joins nothing until both
                // rows are picked again. Undone, the pair joined is selected again.
                Unmerged1.setCurrentCell(Unmerged1.currentCol(), 0);
                Unmerged2.setCurrentCell(Unmerged2.currentCol(), 0);
            }
        });
    }
    FollowHistory();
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
    const std::vector<SuggestedPair> chosen = ChooseOneToOne(*ticked, 0);
    for (const SuggestedPair& pair : chosen) {
        RecordDecision(Verdict::SamePerson, DecidedBy::AcceptedSuggestion, Unmerged1, pair.row1,
                       Unmerged2, pair.row2);
    }
    {
        const ResultGridsChange results(*this);
        History.mergeSuggestedPairs(chosen, FieldItems(CheckListBox1), FieldItems(CheckListBox2));
    }
    FollowHistory();
}

// ---- Saving and copying ---------------------------------------------------------------------

bool TForm1::SaveGrid(const TableGrid& grid, const QString& name, const QString& besideFile) {
    QString folder = LastSaveFolder();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = besideFile.isEmpty() ? QString() : QFileInfo(besideFile).absolutePath();
    }
    const bool workbook = SaveDialog1->selectedNameFilter() == QString::fromUtf8(kWorkbookFilter);
    PrepareFileDialog(SaveDialog1, folder, WithSaveSuffix(name, workbook));
    const auto path = AskPath(SaveDialog1);
    if (!path) {
        return false;
    }
    // The workbook filter, or a name ending in .xlsx, writes a workbook; anything else the
    // semicolon-separated text.
    if (path->endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        SaveGridAsXlsx(grid, LocalPath(*path), measure_);
    } else {
        SaveGridAsCsv(grid, LocalPath(*path));
    }
    const QFileInfo saved(*path);
    RememberSaveFolder(saved.absolutePath());
    StatusNote->setText(QStringLiteral("Enregistré : ") +
                        QDir::toNativeSeparators(saved.absoluteFilePath()));
    return true;
}

QString TForm1::OwnFileName(const QString& file, const QString& otherwise) const {
    return file.isEmpty() ? otherwise : QFileInfo(file).fileName();
}

void TForm1::CopyGrid(const TableGrid& grid) {
    CopyGridToClipboard(grid);
}

void TForm1::Sauver1Click() {
    SaveGrid(Table1, OwnFileName(Table1File, QStringLiteral("table1.csv")), Table1File);
}
void TForm1::Sauver2Click() {
    SaveGrid(Table2, OwnFileName(Table2File, QStringLiteral("table2.csv")), Table2File);
}
void TForm1::Sauver3Click() {
    if (SaveGrid(MergedTable, QStringLiteral("fusion.csv"), Table1File)) {
        savedPosition_ = History.position();
        FollowHistory();
    }
}
void TForm1::Sauver5Click() {
    SaveGrid(Unmerged1, QStringLiteral("non-fusionnes-1.csv"), Table1File);
}
void TForm1::Sauver6Click() {
    SaveGrid(Unmerged2, QStringLiteral("non-fusionnes-2.csv"),
             Table2File.isEmpty() ? Table1File : Table2File);
}
void TForm1::Copierletableau2Click() {
    CopyGrid(Table1);
}
void TForm1::Copierletableau3Click() {
    CopyGrid(Table2);
}
void TForm1::CopierleTableau4Click() {
    CopyGrid(MergedTable);
    savedPosition_ = History.position();
    FollowHistory();
}
void TForm1::Copierletableau5Click() {
    CopyGrid(Unmerged1);
}
void TForm1::CopierleTableau6Click() {
    CopyGrid(Unmerged2);
}
