// The cells of a merge's result rows, in one place for every form a result takes (a table laid
// out on screen, a file written straight from the inputs): the merged table's header and rows,
// and the decimal text of a row's number.
#pragma once

#include "merge/MergeRun.h"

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
