// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/Unit2.h"

#include "app/CentreOnScreen.h"
#include "app/GridView.h"
#include "app/WindowFonts.h"
#include "table/GridOperations.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kCaption = QStringLiteral("Ambiguïtés");

QLabel* MakeCaption(const QString& text, QWidget* parent, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setFont(WindowFont(19, true));
    label->setGeometry(place);
    // A caption wider in the stand-in face than in the original one grows to the right, so no
    // word is cut; it never shrinks below its design width.
    if (label->sizeHint().width() > place.width()) {
        label->resize(label->sizeHint().width(), place.height());
    }
    return label;
}

// Puts the view's focus frame back on the grid's current cell without touching the highlight.
void ShowCurrentCell(GridView& view) {
    const TableGrid& grid = view.grid();
    const QModelIndex current = view.model()->index(grid.currentRow() - grid.fixedRows(),
                                                    grid.currentCol() - grid.fixedCols());
    if (current.isValid() && current != view.currentIndex()) {
        view.selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
}

} // namespace

TOKBottomDlg::TOKBottomDlg(QWidget* parent) : QDialog(parent) {
    FrameFixedDialog(*this, kCaption, 888, 381);

    // Both grids start with two rows and two columns, one of each fixed, current row 1.
    for (TableGrid* grid : {&leftTable_, &rightTable_}) {
        grid->setColCount(2);
        grid->setRowCount(2);
        grid->setFixedRows(1);
        grid->setFixedCols(1);
    }

    // Created in focus order: "OK", "Annuler", left grid, right grid.
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(264, 312, 106, 37);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Annuler"), this);
    CancelBtn->setGeometry(504, 312, 113, 37);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    StringGrid1 = new GridView(leftTable_, this);
    StringGrid1->setGeometry(24, 88, 409, 193);
    StringGrid2 = new GridView(rightTable_, this);
    StringGrid2->setGeometry(448, 88, 425, 193);
    for (GridView* view : {StringGrid1, StringGrid2}) {
        view->setWholeRowSelection(true);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    StringGrid2->gridModel()->setCellBackground([this](int col, int row) -> QColor {
        const int left = col < static_cast<int>(leftColumnOf_.size())
                             ? leftColumnOf_[static_cast<size_t>(col)]
                             : -1;
        const bool differs = left >= 0 && rightTable_.cell(col, row) != leftTable_.cell(left, 1);
        return differs ? DifferingCellColour() : QColor();
    });

    Label4 = MakeCaption(
        QStringLiteral("Sélectionner les 2 lignes pour faire une fusion puis cliquer sur OK"), this,
        QRect(152, 16, 621, 24));
    Label1 =
        MakeCaption(QStringLiteral("Sinon cliquer sur Annuler"), this, QRect(328, 48, 240, 24));

    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, StringGrid1);
    setTabOrder(StringGrid1, StringGrid2);
}

TOKBottomDlg::~TOKBottomDlg() = default;

std::optional<int> TOKBottomDlg::ResolveAmbiguity(const TableGrid& table1, const TableGrid& table2,
                                                  int table1Row, std::span<const int> candidates,
                                                  QuestionNumber question) {
    const int candidateCount = static_cast<int>(candidates.size());
    setWindowTitle(QStringLiteral("%1 - Question %2 sur %3")
                       .arg(kCaption)
                       .arg(question.number)
                       .arg(question.total));
    {
        const GridView::Change left(StringGrid1);
        const GridView::Change right(StringGrid2);
        leftTable_.setColCount(table1.colCount());
        rightTable_.setColCount(table2.colCount());
        // The current row is kept from the last question; a shorter list moves it to the last
        // candidate.
        rightTable_.setRowCount(candidateCount + 1);
        CopyGridRow(leftTable_, 0, table1, 0);
        CopyGridRow(rightTable_, 0, table2, 0);
        CopyGridRow(leftTable_, 1, table1, table1Row);
        for (int j = 0; j < candidateCount; ++j) {
            CopyGridRow(rightTable_, j + 1, table2, candidates[static_cast<size_t>(j)]);
        }
        matchColumnsByHeader();
        // Fitted as a loaded table is, to what the grids now hold, so that no text is cut.
        FitColumnWidths(leftTable_, StringGrid1->textMeasure());
        FitColumnWidths(rightTable_, StringGrid2->textMeasure());
    }

    if (exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const int chosen = rightTable_.currentRow() - 1;
    const bool onACandidate = chosen >= 0 && chosen < candidateCount;
    if (!onACandidate) {
        return std::nullopt;
    }
    return candidates[static_cast<size_t>(chosen)];
}

void TOKBottomDlg::matchColumnsByHeader() {
    // The two tables need not have their columns in the same order: cells are compared under
    // the same header text. An empty header names no column.
    leftColumnOf_.assign(static_cast<size_t>(rightTable_.colCount()), -1);
    for (int right = 1; right < rightTable_.colCount(); ++right) {
        const auto name = rightTable_.cell(right, 0);
        for (int left = 1; left < leftTable_.colCount() && !name.empty(); ++left) {
            if (leftTable_.cell(left, 0) == name) {
                leftColumnOf_[static_cast<size_t>(right)] = left;
                break;
            }
        }
    }
}

bool TOKBottomDlg::eventFilter(QObject* watched, QEvent* event) {
    GridView* view = nullptr;
    for (GridView* grid : {StringGrid1, StringGrid2}) {
        if (grid != nullptr && (watched == grid || watched == grid->viewport())) {
            view = grid;
        }
    }
    if (view == nullptr) {
        return QDialog::eventFilter(watched, event);
    }

    // A Shift-click or a drag leaves the view's cursor on the row it reached while the grid's
    // current row stays put; the arrows must move from the current row, and the focus frame
    // must show the row "OK" takes.
    const bool plainKey = event->type() == QEvent::KeyPress &&
                          !static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
    if (plainKey || event->type() == QEvent::MouseButtonRelease) {
        ShowCurrentCell(*view);
    }
    return QDialog::eventFilter(watched, event);
}

void TOKBottomDlg::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}
