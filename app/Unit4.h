// SPDX-License-Identifier: GPL-3.0-or-later
// The "Correspondances proposées" dialog: the suggested pairs of unmerged rows, best first, each
// with its score, its reason, each field's part in the score and the compared fields of both
// rows. The user ticks the pairs to merge; those scoring the default acceptance or more start
// ticked. The fields compared besides the slots are shown, each one can be left out.
#pragma once

#include "merge/SuggestPairs.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

/// The suggestions as a list: the tick and score, the reason, then the compared fields of table
/// 1 and of table 2, read from the unmerged tables in place.
class SuggestionsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SuggestionsModel(QObject* parent);

    /// Shows these suggestions (best first) of rows of these tables, compared on these columns;
    /// the tables must outlive the showing.
    void setSuggestions(std::vector<SuggestedPair> pairs, const TableGrid& unmerged1,
                        const TableGrid& unmerged2, std::vector<std::pair<int, int>> columns);
    /// The ticked suggestions, best first.
    [[nodiscard]] std::vector<SuggestedPair> tickedPairs() const;
    /// Ticks or unticks one listed suggestion.
    void toggle(int row);
    [[nodiscard]] int tickedCount() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<SuggestedPair> pairs_;
    std::vector<char> ticked_;
    const TableGrid* unmerged1_ = nullptr;
    const TableGrid* unmerged2_ = nullptr;
    std::vector<std::pair<int, int>> columns_; // compared columns: in table 1, in table 2
};

class TSuggestionsDlg : public QDialog {
    Q_OBJECT

public:
    explicit TSuggestionsDlg(QWidget* parent = nullptr);

    /// Lists the suggestions for the unmerged tables on the compared slots and shows the dialog
    /// modally: the ticked pairs, best first, on "Fusionner"; none on "Annuler".
    std::optional<std::vector<SuggestedPair>> ChooseSuggestions(const TableGrid& unmerged1,
                                                                const TableGrid& unmerged2,
                                                                const SlotColumns& table1Fields,
                                                                const SlotColumns& table2Fields);

    // The dialog is not bound to the window's numbered names: its widgets say what they are.
    QLabel* Instructions = nullptr; // "Cocher les paires à fusionner puis cliquer sur Fusionner"
    QLabel* Counts = nullptr;       // "45 propositions, 41 cochées (score ≥ 95)"
    /// "Aussi comparés :" and a box per field compared besides the slots; unticking one
    /// suggests again without it.
    QWidget* AlsoCompared = nullptr;
    std::vector<QCheckBox*> AlsoBoxes;
    /// The suggestions, one per line; Space ticks or unticks the current line.
    QTableView* PairList = nullptr;
    QPushButton* MergeButton = nullptr;  // "Fusionner": the ticked pairs are merged
    QPushButton* CancelButton = nullptr; // "Annuler": nothing is merged
    SuggestionsModel* Pairs = nullptr;   // the listed pairs and their ticks behind PairList

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showSuggestions(std::vector<SuggestedPair> pairs);
    void suggestAgain();
    void showCounts();

    const TableGrid* unmerged1_ = nullptr;
    const TableGrid* unmerged2_ = nullptr;
    SuggestRequest request_{};
    std::vector<SharedField> found_;
};
