#include "merge/Unit2.h"

#include "files/Cp1252.h"
#include "table/GridOperations.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

namespace {

QString ToScreen(std::string_view cp1252) {
    const std::u16string text = Cp1252ToUtf16(cp1252);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QFont CaptionFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(19);
    font.setBold(true);
    return font;
}

} // namespace

// Shows a TableGrid with its fixed header row and column as the view's headers.
class TOKBottomDlg::GridModel : public QAbstractTableModel {
public:
    GridModel(const TableGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : grid_.rowCount() - grid_.fixedRows();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : grid_.colCount() - grid_.fixedCols();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole)
            return {};
        return ToScreen(
            grid_.cell(index.column() + grid_.fixedCols(), index.row() + grid_.fixedRows()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || section < 0)
            return {};
        if (orientation == Qt::Horizontal && grid_.fixedRows() > 0)
            return ToScreen(grid_.cell(section + grid_.fixedCols(), 0));
        if (orientation == Qt::Vertical && grid_.fixedCols() > 0)
            return ToScreen(grid_.cell(0, section + grid_.fixedRows()));
        return {};
    }
    void refresh() {
        beginResetModel();
        endResetModel();
    }

private:
    const TableGrid& grid_;
};

namespace {

QTableView* MakeGrid(QWidget* parent, QAbstractItemModel* model) {
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Shift-click and drag widen the highlight; only the current row is the user's choice.
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);
    view->setWordWrap(false);
    for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsMovable(false);
        // The fixed row and column are never selected.
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
    }
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->horizontalHeader()->setDefaultSectionSize(TableGrid::kDefaultColWidth);
    view->horizontalHeader()->setFixedHeight(TableGrid::kDefaultRowHeight);
    view->verticalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setDefaultSectionSize(TableGrid::kDefaultRowHeight);
    view->verticalHeader()->setFixedWidth(TableGrid::kDefaultColWidth);
    return view;
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // The frame, title bar included, is what sits in the middle of the screen.
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void PlaceGridCursor(QTableView& view, const TableGrid& grid,
                     QItemSelectionModel::SelectionFlags how) {
    const QModelIndex index = view.model()->index(grid.currentRow() - grid.fixedRows(),
                                                  grid.currentCol() - grid.fixedCols());
    if (index.isValid())
        view.selectionModel()->setCurrentIndex(index, how);
}

} // namespace

TOKBottomDlg::TOKBottomDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Ambiguités"));
    // A fixed dialog border: no resizing, no maximising, no help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(888, 381);

    // Both grids start with two rows and two columns, one of each fixed, current row 1.
    for (TableGrid* grid : {&leftTable_, &rightTable_}) {
        grid->setColCount(2);
        grid->setRowCount(2);
        grid->setFixedRows(1);
        grid->setFixedCols(1);
    }

    Label4 = new QLabel(
        QStringLiteral("Sélectionner  les 2 lignes pour faire une fusion puis cliquer sur OK"),
        this);
    Label4->setGeometry(152, 16, 621, 24);
    Label4->setFont(CaptionFont());
    Label1 = new QLabel(QStringLiteral("Sinon cliquer sur Annuler"), this);
    Label1->setGeometry(328, 48, 240, 24);
    Label1->setFont(CaptionFont());

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(264, 312, 106, 37);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Annuler"), this);
    CancelBtn->setGeometry(504, 312, 113, 37);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    leftModel_ = new GridModel(leftTable_, this);
    rightModel_ = new GridModel(rightTable_, this);
    StringGrid1 = MakeGrid(this, leftModel_);
    StringGrid1->setGeometry(24, 88, 409, 193);
    StringGrid2 = MakeGrid(this, rightModel_);
    StringGrid2->setGeometry(448, 88, 425, 193);

    const std::pair<QTableView*, TableGrid*> grids[] = {{StringGrid1, &leftTable_},
                                                        {StringGrid2, &rightTable_}};
    for (const auto& [view, grid] : grids) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, grid = grid](const QModelIndex& current) {
                    if (refreshing_ || extendingHighlight_ || !current.isValid())
                        return;
                    grid->setCurrentCell(current.column() + grid->fixedCols(),
                                         current.row() + grid->fixedRows());
                });
    }

    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, StringGrid1);
    setTabOrder(StringGrid1, StringGrid2);
    RefreshGrids();
}

TOKBottomDlg::~TOKBottomDlg() = default;

std::optional<int> TOKBottomDlg::ResolveAmbiguity(const TableGrid& table1, const TableGrid& table2,
                                                  int table1Row, std::span<const int> candidates) {
    const int candidateCount = static_cast<int>(candidates.size());
    leftTable_.setColCount(table1.colCount());
    rightTable_.setColCount(table2.colCount());
    // The current row is kept; a shorter list moves it to the last candidate.
    rightTable_.setRowCount(candidateCount + 1);
    CopyGridRow(leftTable_, 0, table1, 0);
    CopyGridRow(rightTable_, 0, table2, 0);
    CopyGridRow(leftTable_, 1, table1, table1Row);
    for (int j = 0; j < candidateCount; ++j)
        CopyGridRow(rightTable_, j + 1, table2, candidates[static_cast<size_t>(j)]);
    RefreshGrids();

    if (exec() != QDialog::Accepted)
        return std::nullopt;
    const int chosen = rightTable_.currentRow() - 1;
    const bool onACandidate = chosen >= 0 && chosen < candidateCount;
    if (!onACandidate)
        return std::nullopt;
    return candidates[static_cast<size_t>(chosen)];
}

void TOKBottomDlg::RefreshGrids() {
    refreshing_ = true;
    leftModel_->refresh();
    rightModel_->refresh();
    PlaceGridCursor(*StringGrid1, leftTable_,
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    PlaceGridCursor(*StringGrid2, rightTable_,
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    refreshing_ = false;
}

bool TOKBottomDlg::eventFilter(QObject* watched, QEvent* event) {
    QTableView* view = nullptr;
    for (QTableView* grid : {StringGrid1, StringGrid2}) {
        if (grid != nullptr && (watched == grid || watched == grid->viewport()))
            view = grid;
    }
    if (view == nullptr)
        return QDialog::eventFilter(watched, event);
    const TableGrid& grid = view == StringGrid1 ? leftTable_ : rightTable_;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        extendingHighlight_ =
            static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
        break;
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton)
            extendingHighlight_ = true;
        break;
    case QEvent::MouseButtonRelease:
        // The focus frame goes back to the current row, from which the arrows move.
        if (extendingHighlight_)
            PlaceGridCursor(*view, grid, QItemSelectionModel::NoUpdate);
        break;
    case QEvent::KeyPress: {
        extendingHighlight_ =
            static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
        if (!extendingHighlight_)
            PlaceGridCursor(*view, grid, QItemSelectionModel::NoUpdate);
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TOKBottomDlg::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}
