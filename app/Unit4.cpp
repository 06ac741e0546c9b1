// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Unit4.h"

#include "app/CentreOnScreen.h"
#include "app/GridView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Columns before the compared fields.
constexpr int kScoreColumn = 0;
constexpr int kReasonColumn = 1;
constexpr int kDetailColumn = 2;
// Field columns start here: first each used slot's table 1 value, then each slot's table 2 value
// in the same order. With two slots there are 3 + 2 × 2 = 7 columns, and column 5 is slot 1 of
// table 2.
constexpr int kFirstFieldColumn = 3;

} // namespace

SuggestionsModel::SuggestionsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Replaces every line at once inside a model reset, which the dialog's counts follow. Only the
// addresses of the two unmerged tables are kept, so they must outlive the model's use of them.
void SuggestionsModel::setSuggestions(std::vector<SuggestedPair> pairs, const TableGrid& unmerged1,
                                      const TableGrid& unmerged2,
                                      std::vector<std::pair<int, int>> columns) {
    beginResetModel();
    pairs_ = std::move(pairs);
    // Sorts by highest score first, then by row1, then by row2. For example, scores 80 (row1 3),
    // 90 and 80 (row1 1) come out as 90, then 80 (row1 1), then 80 (row1 3).
    std::stable_sort(pairs_.begin(), pairs_.end(),
                     [](const SuggestedPair& a, const SuggestedPair& b) {
                         if (a.score != b.score) {
                             return a.score > b.score;
                         }
                         return a.row1 != b.row1 ? a.row1 < b.row1 : a.row2 < b.row2;
                     });
    // Ticks are kept as 0 or 1, with one per pair at the same index. Pairs scoring at least
    // kDefaultAcceptScore start ticked, so a new suggestion pass drops any ticks the user changed.
    ticked_.assign(pairs_.size(), 0);
    for (size_t i = 0; i < pairs_.size(); ++i) {
        ticked_[i] = pairs_[i].score >= kDefaultAcceptScore ? 1 : 0;
    }
    unmerged1_ = &unmerged1;
    unmerged2_ = &unmerged2;
    columns_ = std::move(columns);
    endResetModel();
}

// Returns the ticked pairs in the sorted order the list shows.
std::vector<SuggestedPair> SuggestionsModel::tickedPairs() const {
    std::vector<SuggestedPair> ticked;
    for (size_t i = 0; i < pairs_.size(); ++i) {
        if (ticked_[i] != 0) {
            ticked.push_back(pairs_[i]);
        }
    }
    return ticked;
}

void SuggestionsModel::toggle(int row) {
    // An invalid current index reports row -1, for instance when the list is empty, so Space on an
    // empty list does nothing here.
    if (row < 0 || row >= rowCount()) {
        return;
    }
    // XOR with 1 flips 0 and 1 and keeps no other value, which tickedCount relies on when it
    // counts the 1s.
    ticked_[static_cast<size_t>(row)] ^= 1;
    const QModelIndex changed = index(row, kScoreColumn);
    // Only the score cell changes; the dialog's dataChanged connection refreshes the counts.
    emit dataChanged(changed, changed, {Qt::CheckStateRole});
}

int SuggestionsModel::tickedCount() const {
    return static_cast<int>(std::count(ticked_.begin(), ticked_.end(), 1));
}

int SuggestionsModel::rowCount(const QModelIndex& parent) const {
    // The model is flat, so any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(pairs_.size());
}

int SuggestionsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFirstFieldColumn + 2 * static_cast<int>(columns_.size());
}

QVariant SuggestionsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const SuggestedPair& pair = pairs_[static_cast<size_t>(index.row())];
    if (role == Qt::CheckStateRole && index.column() == kScoreColumn) {
        return ticked_[static_cast<size_t>(index.row())] != 0 ? Qt::Checked : Qt::Unchecked;
    }
    // Each field's part in the score, over any cell of the line.
    if (role == Qt::ToolTipRole) {
        // The detail also serves as the tooltip for every role request on the line, whatever the
        // column.
        return DecodeCp1252(pair.detail);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (index.column() == kScoreColumn) {
        return pair.score;
    }
    if (index.column() == kReasonColumn) {
        return DecodeCp1252(pair.reason);
    }
    if (index.column() == kDetailColumn) {
        return DecodeCp1252(pair.detail);
    }
    // With fieldCount 2, column 5 gives field 2, which is not below 2. It therefore reads column
    // columns_[0].second of table 2 at pair.row2.
    const int field = index.column() - kFirstFieldColumn;
    const int fieldCount = static_cast<int>(columns_.size());
    if (field < fieldCount) {
        return DecodeCp1252(
            unmerged1_->cell(columns_[static_cast<size_t>(field)].first, pair.row1));
    }
    return DecodeCp1252(
        unmerged2_->cell(columns_[static_cast<size_t>(field - fieldCount)].second, pair.row2));
}

// Only the score box of a line accepts a change. Setting the state it already has still returns
// true but emits nothing.
bool SuggestionsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != kScoreColumn || role != Qt::CheckStateRole) {
        return false;
    }
    // The check state arrives as an integer, so it is compared with Qt::Checked.
    const bool tick = value.toInt() == Qt::Checked;
    if ((ticked_[static_cast<size_t>(index.row())] != 0) != tick) {
        toggle(index.row());
    }
    return true;
}

QVariant SuggestionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    if (section == kScoreColumn) {
        return QStringLiteral("Score");
    }
    if (section == kReasonColumn) {
        return QStringLiteral("Raison");
    }
    if (section == kDetailColumn) {
        return QStringLiteral("Détail");
    }
    // Field headers are taken from row 0 of the unmerged tables, the row that holds their field
    // names. The slot's column is picked with the same mapping as data().
    const int field = section - kFirstFieldColumn;
    const int fieldCount = static_cast<int>(columns_.size());
    if (field < 0 || field >= 2 * fieldCount) {
        return {};
    }
    return field < fieldCount
               ? DecodeCp1252(unmerged1_->cell(columns_[static_cast<size_t>(field)].first, 0))
               : DecodeCp1252(
                     unmerged2_->cell(columns_[static_cast<size_t>(field - fieldCount)].second, 0));
}

Qt::ItemFlags SuggestionsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the score column carries a check box; no cell is editable.
    if (index.column() == kScoreColumn) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

TSuggestionsDlg::TSuggestionsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Correspondances proposées"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(900, 480);

    // Widgets are stacked top to bottom in this order: the instructions, the counts, the "also
    // compared" boxes, the pair list, then the buttons.
    Instructions = new QLabel(
        QStringLiteral("Cocher les paires à fusionner puis cliquer sur Fusionner"), this);
    QFont bold = Instructions->font();
    bold.setBold(true);
    Instructions->setFont(bold);

    Counts = new QLabel(this);
    AlsoCompared = new QWidget(this);
    auto* alsoLayout = new QHBoxLayout(AlsoCompared);
    alsoLayout->setContentsMargins(0, 0, 0, 0);
    alsoLayout->addWidget(new QLabel(QStringLiteral("Aussi comparés :"), AlsoCompared));
    // The trailing stretch keeps the boxes packed to the left; ChooseSuggestions inserts each box
    // before it.
    alsoLayout->addStretch();

    Pairs = new SuggestionsModel(this);
    // A changed tick and a fresh set of suggestions both rewrite the counts line.
    connect(Pairs, &QAbstractItemModel::dataChanged, this, &TSuggestionsDlg::showCounts);
    connect(Pairs, &QAbstractItemModel::modelReset, this, &TSuggestionsDlg::showCounts);
    PairList = new QTableView(this);
    PairList->setModel(Pairs);
    PairList->setSelectionBehavior(QAbstractItemView::SelectRows);
    PairList->setSelectionMode(QAbstractItemView::SingleSelection);
    PairList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PairList->verticalHeader()->setDefaultSectionSize(24);
    PairList->verticalHeader()->hide();
    PairList->horizontalHeader()->setStretchLastSection(true);
    // The filter lets Space tick the current line from any column, not only the score cell.
    PairList->installEventFilter(this);

    MergeButton = new QPushButton(QStringLiteral("Fusionner"), this);
    MergeButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Annuler"), this);
    connect(MergeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MergeButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Instructions);
    layout->addWidget(Counts);
    layout->addWidget(AlsoCompared);
    layout->addWidget(PairList);
    layout->addLayout(buttons);

    setTabOrder(PairList, MergeButton);
    setTabOrder(MergeButton, CancelButton);
}

// Returns the ticked pairs when "Fusionner" is pressed, and nullopt when the dialog is cancelled
// or closed. The tables and fields are stored so that suggestAgain can run the same request with
// other columns.
std::optional<std::vector<SuggestedPair>>
TSuggestionsDlg::ChooseSuggestions(const TableGrid& unmerged1, const TableGrid& unmerged2,
                                   const SlotColumns& table1Fields,
                                   const SlotColumns& table2Fields) {
    unmerged1_ = &unmerged1;
    unmerged2_ = &unmerged2;
    request_ = SuggestRequest{table1Fields, table2Fields};
    const SuggestOutcome outcome = SuggestPairsExplained(unmerged1, unmerged2, request_);
    // One box per field found: unticking it suggests again without that field.
    for (QCheckBox* box : AlsoBoxes) {
        delete box;
    }
    AlsoBoxes.clear();
    found_ = outcome.alsoCompared;
    auto* alsoLayout = static_cast<QHBoxLayout*>(AlsoCompared->layout());
    for (const SharedField& field : found_) {
        auto* box =
            new QCheckBox(DecodeCp1252(unmerged1.cell(field.column1, 0)) + QStringLiteral(" ↔ ") +
                              DecodeCp1252(unmerged2.cell(field.column2, 0)),
                          AlsoCompared);
        // The box is ticked before its signal is connected, so building the boxes never triggers a
        // new suggestion pass.
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &TSuggestionsDlg::suggestAgain);
        alsoLayout->insertWidget(alsoLayout->count() - 1, box);
        AlsoBoxes.push_back(box);
    }
    // When no extra shared field was found, the whole "Aussi comparés" row is hidden.
    AlsoCompared->setVisible(!found_.empty());
    showSuggestions(outcome.pairs);
    PairList->resizeColumnsToContents();
    // Setting the current line to the first row lets Space work at once. With no pairs the index
    // is invalid and toggle ignores it.
    PairList->setCurrentIndex(Pairs->index(0, 0));
    PairList->setFocus();
    if (exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return Pairs->tickedPairs();
}

void TSuggestionsDlg::showSuggestions(std::vector<SuggestedPair> pairs) {
    std::vector<std::pair<int, int>> columns;
    // The shown field columns follow the slots used in both tables, not the extra fields, so the
    // view keeps its columns when a box is unticked.
    for (const SlotInUse& used : UsedSlots(request_.table1Fields, request_.table2Fields)) {
        columns.emplace_back(used.column1, used.column2);
    }
    Pairs->setSuggestions(std::move(pairs), *unmerged1_, *unmerged2_, std::move(columns));
}

// Each box toggle rebuilds the pairs from the ticked extra fields only. It uses the plain
// SuggestPairs, so the boxes themselves stay as they are.
void TSuggestionsDlg::suggestAgain() {
    SuggestRequest request = request_;
    request.alsoCompare = AlsoCompare::Given;
    for (size_t i = 0; i < found_.size(); ++i) {
        // AlsoBoxes[i] is the box built for found_[i].
        if (AlsoBoxes[i]->isChecked()) {
            request.alsoColumns.emplace_back(found_[i].column1, found_[i].column2);
        }
    }
    showSuggestions(SuggestPairs(*unmerged1_, *unmerged2_, request));
    PairList->setCurrentIndex(Pairs->index(0, 0));
}

void TSuggestionsDlg::showCounts() {
    // For example, "12 propositions, 5 cochées (score ≥ N)", where N is the default tick
    // threshold.
    Counts->setText(QStringLiteral("%1 propositions, %2 cochées (score ≥ %3)")
                        .arg(Pairs->rowCount())
                        .arg(Pairs->tickedCount())
                        .arg(kDefaultAcceptScore));
}

bool TSuggestionsDlg::eventFilter(QObject* watched, QEvent* event) {
    // Space ticks the current line whatever its column, as a click on its box does.
    if (watched == PairList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Space with any modifier falls through to the view. The handled key is consumed so the
        // view does not act on it as well.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            Pairs->toggle(PairList->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSuggestionsDlg::showEvent(QShowEvent* event) {
    // The dialog is centred each time it is shown, before the base class shows it.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}
