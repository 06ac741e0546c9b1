// SPDX-License-Identifier: GPL-3.0-or-later
// The cells of a merge's result rows, in one place for every form a result takes (a table laid
// out on screen, a file written straight from the inputs): the merged table's header, which rows
// each result holds, in which order, under which number and with which cells, and the decimal
// text of a row's number.
#pragma once

#include "merge/MergeRun.h"
#include "table/SortGridByColumn.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The decimal text of a number (a row's number in column 0, a score), kept until the next one.
class DecimalText {
public:
    [[nodiscard]] std::string_view operator()(int value) {
        const char* end = std::to_chars(buffer_, buffer_ + sizeof buffer_, value).ptr;
        return {buffer_, static_cast<size_t>(end - buffer_)};
    }

private:
    char buffer_[16];
};

/// Appends what is written to a piece of text: a result or a stretch of it made before it is
/// saved.
class TextSink final : public ByteSink {
public:
    explicit TextSink(std::string& text) : text_(text) {}
    void write(std::string_view bytes) override { text_.append(bytes); }

private:
    std::string& text_;
};

/// How many fields of a list are ticked.
[[nodiscard]] inline int TickedCount(const std::vector<FieldItem>& items) {
    return static_cast<int>(std::count_if(items.begin(), items.end(),
                                          [](const FieldItem& item) { return item.ticked; }));
}

/// The merged table's header after its number column: the ticked field names of table 1, then
/// those of table 2, in field-list order; add(text) is called for each.
template <typename Add>
void ForEachMergedHeaderCell(const std::vector<FieldItem>& items1,
                             const std::vector<FieldItem>& items2, const Add& add) {
    for (const auto* items : {&items1, &items2}) {
        for (const FieldItem& item : *items) {
            if (item.ticked) {
                add(std::string_view(item.text));
            }
        }
    }
}

/// A merged row after its number: the ticked fields of a table-1 row, then those of its table-2
/// partner, in field-list order. cell1(column) and cell2(column) read the two rows (columns from
/// 1); add(text) is called for each cell.
template <typename Cell1, typename Cell2, typename Add>
void ForEachMergedCell(const std::vector<FieldItem>& items1, const std::vector<FieldItem>& items2,
                       const Cell1& cell1, const Cell2& cell2, const Add& add) {
    for (size_t i = 0; i < items1.size(); ++i) {
        if (items1[i].ticked) {
            add(cell1(static_cast<int>(i + 1)));
        }
    }
    for (size_t j = 0; j < items2.size(); ++j) {
        if (items2[j].ticked) {
            add(cell2(static_cast<int>(j + 1)));
        }
    }
}

/// The data rows of one result, in the order it lists them: for the merged table, the table-1
/// rows that have a partner; for table 1's unmerged rows, those that have none; for table 2's,
/// its leftovers. Rows are those of the tables the plan was made on.
class PlannedRows {
public:
    PlannedRows(MergeResult which, const MergePlan& plan) {
        if (which == MergeResult::Unmerged2) {
            rows_ = plan.leftovers2;
            return;
        }
        const bool merged = which == MergeResult::Merged;
        own_.reserve(
            static_cast<size_t>(merged ? plan.summary.mergedRows : plan.summary.unmergedRows1));
        for (size_t r1 = 1; r1 < plan.partnerOf.size(); ++r1) {
            if ((plan.partnerOf[r1] != MergePlan::kUnmerged) == merged) {
                own_.push_back(static_cast<int>(r1));
            }
        }
        rows_ = own_;
    }
    PlannedRows(const PlannedRows&) = delete;
    PlannedRows& operator=(const PlannedRows&) = delete;

    [[nodiscard]] std::span<const int> rows() const { return rows_; }

private:
    std::vector<int> own_;
    std::span<const int> rows_;
};

/// One result's rows read from the tables the plan was made on, whatever form the result is then
/// given: row i (from 0) of the result, its number in column 0, its cells after that number, and
/// a walk down the rows that fetches them ahead. The tables are read as `table1` and `table2`
/// show them: through the sort orders for a result made straight from the inputs, as stored for
/// tables merged as they stand (sorted already, or not at all). The plan, the views and the
/// field lists must outlive the source.
class ResultRowSource {
public:
    ResultRowSource(MergeResult which, const MergePlan& plan, const SortedRows& table1,
                    const SortedRows& table2, const std::vector<FieldItem>& items1,
                    const std::vector<FieldItem>& items2)
        : which_(which), plan_(plan), planned_(which, plan), table1_(table1), table2_(table2),
          items1_(items1), items2_(items2) {}

    [[nodiscard]] MergeResult which() const { return which_; }
    [[nodiscard]] size_t rowCount() const { return planned_.rows().size(); }
    /// The table an unmerged result's rows come from.
    [[nodiscard]] const SortedRows& table() const {
        return which_ == MergeResult::Unmerged2 ? table2_ : table1_;
    }
    /// The columns of the result, its number column included. A table without rows keeps its
    /// single column.
    [[nodiscard]] int columns() const {
        if (which_ == MergeResult::Merged) {
            return 1 + TickedCount(items1_) + TickedCount(items2_);
        }
        return rowCount() == 0 ? 1 : table().colCount();
    }
    /// The row of table() behind row i; for the merged table, the table-1 row.
    [[nodiscard]] int tableRow(size_t i) const { return planned_.rows()[i]; }
    /// The table-2 row merged into row i of the merged table.
    [[nodiscard]] int partnerRow(size_t i) const {
        return plan_.partnerOf[static_cast<size_t>(tableRow(i))];
    }
    /// Column 0 of row i, written with `decimal`: a merged row's place in its table; an unmerged
    /// row's number in the sorted table when read through a sort order, else the number it is
    /// stored with.
    [[nodiscard]] std::string_view number(size_t i, DecimalText& decimal) const {
        if (which_ == MergeResult::Merged) {
            return decimal(static_cast<int>(i) + 1);
        }
        const int r = tableRow(i);
        return table().order() != nullptr ? decimal(r) : table().cell(0, r);
    }

    /// The cells of row i after its number, each passed to add(text): the ticked fields of both
    /// partners for the merged table, else the row's cells up to the table's last column. With
    /// `kept` (unmerged tables only), the columns 1..kept.size()-1, those not kept read empty.
    template <typename Add>
    void addCells(size_t i, const Add& add, const std::vector<bool>* kept = nullptr) const {
        if (which_ == MergeResult::Merged) {
            const int r1 = tableRow(i);
            const int r2 = partnerRow(i);
            const RowCells& source1 = table1_.source(r1);
            const RowCells& source2 = table2_.source(r2);
            ForEachMergedCell(
                items1_, items2_, [&](int column) { return table1_.cell(source1, column, r1); },
                [&](int column) { return table2_.cell(source2, column, r2); }, add);
            return;
        }
        const SortedRows& table = this->table();
        const int r = tableRow(i);
        const RowCells& source = table.source(r);
        if (kept != nullptr) {
            for (size_t c = 1; c < kept->size(); ++c) {
                add((*kept)[c] ? table.cell(source, static_cast<int>(c), r) : std::string_view());
            }
            return;
        }
        for (int c = 1; c < table.colCount(); ++c) {
            add(table.cell(source, c, r));
        }
    }

    /// Calls visit(i) for the rows [from, to) in turn. Rows are read where they lie, out of
    /// memory order: the place of a row's cells is fetched well ahead, the cells themselves
    /// once that place has arrived, for both partners of a merged row. (The fetches stay in the
    /// loops' own bodies: moved into a helper of their own, the compiler drops them.)
    template <typename Visit> void walk(size_t from, size_t to, const Visit& visit) const {
        constexpr size_t kPlaceAhead = 16;
        constexpr size_t kCellsAhead = 8;
        static const char kNothing[64] = {};
        const std::span<const int> rows = planned_.rows();
        auto placeOf = [](const SortedRows& table, int r) {
            return r > 0 ? table.sourceEntry(r) : static_cast<const void*>(kNothing);
        };
        auto cellsOf = [](const SortedRows& table, int r) {
            return r > 0 ? static_cast<const char*>(table.source(r).storage()) : kNothing;
        };
        auto rowAhead = [&](size_t i, size_t distance) {
            return i + distance < to ? rows[i + distance] : 0;
        };
        if (which_ == MergeResult::Merged) {
            const std::vector<int>& partnerOf = plan_.partnerOf;
            auto partnerAhead = [&](size_t i, size_t distance) {
                const int ahead = rowAhead(i, distance);
                return ahead > 0 ? partnerOf[static_cast<size_t>(ahead)] : 0;
            };
            for (size_t i = from; i < to; ++i) {
                __builtin_prefetch(placeOf(table1_, rowAhead(i, kPlaceAhead)));
                __builtin_prefetch(placeOf(table2_, partnerAhead(i, kPlaceAhead)));
                const char* cells1 = cellsOf(table1_, rowAhead(i, kCellsAhead));
                __builtin_prefetch(cells1);
                __builtin_prefetch(cells1 + 64);
                const char* cells2 = cellsOf(table2_, partnerAhead(i, kCellsAhead));
                __builtin_prefetch(cells2);
                __builtin_prefetch(cells2 + 64);
                visit(i);
            }
            return;
        }
        const SortedRows& table = this->table();
        for (size_t i = from; i < to; ++i) {
            __builtin_prefetch(placeOf(table, rowAhead(i, kPlaceAhead)));
            const char* cells = cellsOf(table, rowAhead(i, kCellsAhead));
            __builtin_prefetch(cells);
            __builtin_prefetch(cells + 64);
            visit(i);
        }
    }

private:
    MergeResult which_;
    const MergePlan& plan_;
    PlannedRows planned_;
    const SortedRows& table1_;
    const SortedRows& table2_;
    const std::vector<FieldItem>& items1_;
    const std::vector<FieldItem>& items2_;
};
