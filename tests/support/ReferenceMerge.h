// SPDX-License-Identifier: GPL-3.0-or-later
// The merge written the slow, obvious way: every table-1 row in turn against every table-2 row
// still free, keys built afresh for each pair. The tests and the fuzz target hold the indexed
// merge to it, questions to the user included.
#pragma once

#include "merge/MergeRun.h"
#include "support/ReferenceComparisonKey.h"
#include "table/GridOperations.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

/// One question to the user: the table-1 row and its candidates, ascending.
struct ReferenceQuestion {
    int table1Row;
    std::vector<int> candidates;
    bool operator==(const ReferenceQuestion&) const = default;
};

/// Where the reference merge put every data row.
struct ReferencePlacement {
    std::vector<std::pair<int, int>> merged; // (table-1 row, table-2 row), in merged order
    std::vector<int> unmerged1;
    std::vector<int> unmerged2;
    std::vector<ReferenceQuestion> questions;
};

/// The nested loop. `answer` is asked each question in turn, as ResolveAmbiguity is; an answer
/// that is not a candidate leaves the row unmerged. Each question's total is counted by running
/// the rest of the loop on a copy, every later question answered.
inline ReferencePlacement PlaceByNestedLoop(const MergeInputs& in, const ResolveAmbiguity& answer) {
    ReferencePlacement placement;
    std::vector<bool> available(static_cast<size_t>(in.table2.rowCount()), true);
    auto sameKeys = [&](int r1, int r2) {
        for (size_t slot = 0; slot < 4; ++slot) {
            const int c1 = in.table1Fields[slot];
            const int c2 = in.table2Fields[slot];
            const int number = static_cast<int>(slot) + 1;
            if (c1 != 0 && c2 != 0 &&
                ReferenceComparisonKey(in.table1.cell(c1, r1), number, in.options) !=
                    ReferenceComparisonKey(in.table2.cell(c2, r2), number, in.options)) {
                return false;
            }
        }
        return true;
    };
    auto candidatesOf = [&](int r1, const std::vector<bool>& free) {
        std::vector<int> candidates;
        for (int r2 = 1; r2 < in.table2.rowCount(); ++r2) {
            if (free[static_cast<size_t>(r2)] && sameKeys(r1, r2)) {
                candidates.push_back(r2);
            }
        }
        return candidates;
    };
    // The questions from row `from` on when every one is answered (by its first candidate).
    auto questionsIfAnswered = [&](int from) {
        std::vector<bool> free = available;
        int questions = 0;
        for (int r1 = from; r1 < in.table1.rowCount(); ++r1) {
            const std::vector<int> candidates = candidatesOf(r1, free);
            questions += candidates.size() >= 2 ? 1 : 0;
            if (!candidates.empty()) {
                free[static_cast<size_t>(candidates.front())] = false;
            }
        }
        return questions;
    };
    for (int r1 = 1; r1 < in.table1.rowCount(); ++r1) {
        const std::vector<int> candidates = candidatesOf(r1, available);
        std::optional<int> partner;
        if (candidates.size() == 1) {
            partner = candidates.front();
        } else if (candidates.size() >= 2) {
            placement.questions.push_back({r1, candidates});
            if (answer) {
                const int number = static_cast<int>(placement.questions.size());
                partner = answer(r1, candidates, {number, number - 1 + questionsIfAnswered(r1)});
            }
            if (partner &&
                std::find(candidates.begin(), candidates.end(), *partner) == candidates.end()) {
                partner.reset();
            }
        }
        if (partner) {
            placement.merged.emplace_back(r1, *partner);
            available[static_cast<size_t>(*partner)] = false;
        } else {
            placement.unmerged1.push_back(r1);
        }
    }
    for (int r2 = 1; r2 < in.table2.rowCount(); ++r2) {
        if (available[static_cast<size_t>(r2)]) {
            placement.unmerged2.push_back(r2);
        }
    }
    return placement;
}

/// The three result tables of a placement, written cell by cell: a merged row is its number,
/// the ticked fields of table 1 then those of table 2; unmerged rows are copies under their
/// table's header; headers fixed where there is a data row, widths fitted.
inline void FillByHand(const MergeInputs& in, const ReferencePlacement& placement,
                       const MergeResults& out, const TextMeasure& measure) {
    for (TableGrid* grid : {&out.merged, &out.unmerged1, &out.unmerged2}) {
        EmptyGrid(*grid);
    }
    for (const auto* items : {&in.items1, &in.items2}) {
        for (const auto& item : *items) {
            if (item.ticked) {
                out.merged.setColCount(out.merged.colCount() + 1);
                out.merged.setCell(out.merged.colCount() - 1, 0, item.text);
            }
        }
    }
    for (const auto& [r1, r2] : placement.merged) {
        out.merged.setRowCount(out.merged.rowCount() + 1);
        const int m = out.merged.rowCount() - 1;
        out.merged.setCell(0, m, std::to_string(m));
        int c = 1;
        for (const auto& [items, table, row] :
             {std::tuple{&in.items1, &in.table1, r1}, std::tuple{&in.items2, &in.table2, r2}}) {
            for (size_t i = 0; i < items->size(); ++i) {
                if ((*items)[i].ticked) {
                    out.merged.setCell(c++, m, table->cell(static_cast<int>(i) + 1, row));
                }
            }
        }
    }
    for (const int r1 : placement.unmerged1) {
        AppendGridRow(out.unmerged1, in.table1, r1);
    }
    for (const int r2 : placement.unmerged2) {
        AppendGridRow(out.unmerged2, in.table2, r2);
    }
    if (out.merged.rowCount() > 1) {
        out.merged.setFixedRows(1);
    }
    if (out.merged.colCount() > 1) {
        out.merged.setFixedCols(1);
    }
    for (TableGrid* grid : {&out.unmerged1, &out.unmerged2}) {
        if (grid->rowCount() > 1) {
            grid->setFixedRows(1);
        }
    }
    CopyGridRow(out.unmerged1, 0, in.table1, 0);
    CopyGridRow(out.unmerged2, 0, in.table2, 0);
    for (TableGrid* grid : {&out.merged, &out.unmerged1, &out.unmerged2}) {
        FitColumnWidths(*grid, measure);
    }
}
