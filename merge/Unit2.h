// SPDX-License-Identifier: GPL-3.0-or-later
// The "Ambiguïtés" dialog: shows a table-1 row beside the table-2 rows that all match it and lets
// the user pick one of them or leave the row unmerged. Created once at start-up and reused; its
// grids keep their current row from one question to the next. Each column is as wide as its
// text, and a candidate's cells that differ from the table-1 row's are coloured.
#pragma once

#include "merge/MergeRun.h"
#include "table/TableGrid.h"

#include <QDialog>

#include <QColor>

#include <optional>
#include <span>
#include <vector>

class GridView;
class QLabel;
class QPushButton;

class TOKBottomDlg : public QDialog {
    Q_OBJECT

public:
    explicit TOKBottomDlg(QWidget* parent = nullptr);
    ~TOKBottomDlg() override;

    /// Fills the dialog for table-1 row table1Row and the candidate table-2 rows, the question's
    /// number in its caption, shows it modally; the chosen table-2 row on OK, none otherwise.
    std::optional<int> ResolveAmbiguity(const TableGrid& table1, const TableGrid& table2,
                                        int table1Row, std::span<const int> candidates,
                                        QuestionNumber question);

    /// The tables the two grids show: the table-1 row (left) and the candidates (right).
    [[nodiscard]] const TableGrid& LeftTable() const { return leftTable_; }
    [[nodiscard]] const TableGrid& RightTable() const { return rightTable_; }

    /// The background of a candidate's cell whose text differs from the table-1 row's cell
    /// under the same header.
    [[nodiscard]] static QColor DifferingCellColour() { return {255, 214, 214}; }

    QLabel* Label4 = nullptr; // the instruction: select the rows, then "OK"
    QLabel* Label1 = nullptr; // the instruction: otherwise "Annuler"
    /// Left grid: the table-1 row under table 1's header.
    GridView* StringGrid1 = nullptr;
    /// Right grid: the candidates under table 2's header; its current row is the choice.
    GridView* StringGrid2 = nullptr;
    QPushButton* OKBtn = nullptr;     // "OK": merges with the current candidate
    QPushButton* CancelBtn = nullptr; // "Annuler": leaves the table-1 row unmerged

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// Fills leftColumnOf_ from the two header rows.
    void matchColumnsByHeader();

    TableGrid leftTable_;
    TableGrid rightTable_;
    /// By right-grid column: the left-grid column under the same header, or -1 where the header
    /// is empty or table 1 has no such column.
    std::vector<int> leftColumnOf_;
};
