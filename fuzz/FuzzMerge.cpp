// SPDX-License-Identifier: GPL-3.0-or-later
// The merge against the plain nested loop of the tests' reference: two small tables, slots,
// ticks, options and the user's answers taken from the input; the same questions in the same
// order and the same three result tables, cell for cell.
#include "FuzzSupport.h"
#include "merge/MergeRun.h"
#include "support/ReferenceMerge.h"
#include "support/TestFiles.h"

#include <array>
#include <optional>

namespace {

// Texts that agree or disagree only through the key options: case, accents, hyphens, spaces.
constexpr std::array<std::string_view, 12> kCellTexts = {
    "",    "a",  "A",      "\xE9" /* é */, "e",           " a",
    "a b", "-a", "Dupont", "DUPONT ",      "dupont-jean", "Dupont Jean"};

TableGrid tableFrom(ByteChoices& choices) {
    TableGrid grid;
    grid.setColCount(1 + static_cast<int>(choices.below(5)));
    grid.setRowCount(1 + static_cast<int>(choices.below(12)));
    for (int r = 0; r < grid.rowCount(); ++r) {
        grid.setCell(0, r, std::to_string(r));
        for (int c = 1; c < grid.colCount(); ++c) {
            grid.setCell(c, r, kCellTexts[choices.below(kCellTexts.size())]);
        }
    }
    return grid;
}

std::vector<FieldItem> itemsOf(const TableGrid& grid, ByteChoices& choices) {
    std::vector<FieldItem> items;
    for (int c = 1; c < grid.colCount(); ++c) {
        items.push_back({std::string(grid.cell(c, 0)), choices.flag()});
    }
    return items;
}

/// The user's answers: the n-th question gets the n-th answer, in both runs alike.
class ScriptedUser {
public:
    using Script = std::array<uint8_t, 16>;
    explicit ScriptedUser(const Script& answers) : answers_(answers) {}
    std::optional<int> answer(int table1Row, std::span<const int> candidates) {
        asked.push_back({table1Row, {candidates.begin(), candidates.end()}});
        const size_t pick =
            answers_[(asked.size() - 1) % answers_.size()] % (candidates.size() + 1);
        if (pick == candidates.size()) {
            return std::nullopt;
        }
        return candidates[pick];
    }
    std::vector<ReferenceQuestion> asked;

private:
    Script answers_;
};

/// Same extent, fixed counts, current cell, widths and cells, text outside the extent included.
bool sameTable(const TableGrid& a, const TableGrid& b) {
    if (a.rowCount() != b.rowCount() || a.colCount() != b.colCount() ||
        a.fixedRows() != b.fixedRows() || a.fixedCols() != b.fixedCols() ||
        a.currentRow() != b.currentRow() || a.currentCol() != b.currentCol()) {
        return false;
    }
    for (int c = 0; c < a.colCount(); ++c) {
        if (a.colWidth(c) != b.colWidth(c)) {
            return false;
        }
    }
    for (int r = 0; r < a.rowCount() + 1; ++r) {
        for (int c = 0; c < a.colCount() + 2; ++c) {
            if (a.cell(c, r) != b.cell(c, r)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteChoices choices(data, size);
    const uint8_t bits = choices.byte();
    const TableGrid table1 = tableFrom(choices);
    const TableGrid table2 = tableFrom(choices);
    MergeInputs in{table1, table2, {}, {}, {}, {}, {}};
    in.options = KeyOptions{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    for (int i = 0; i < 4; ++i) {
        // One past the last column is allowed: it reads as empty text.
        in.table1Fields[i] = static_cast<int>(choices.below(table1.colCount() + 1));
        in.table2Fields[i] = static_cast<int>(choices.below(table2.colCount() + 1));
    }
    in.items1 = itemsOf(table1, choices);
    in.items2 = itemsOf(table2, choices);

    ScriptedUser::Script script{};
    for (auto& answer : script) {
        answer = choices.byte();
    }
    ScriptedUser modelUser(script);
    ScriptedUser realUser(script);
    const ReferencePlacement expected =
        PlaceByNestedLoop(in, [&](int row, std::span<const int> candidates, QuestionNumber) {
            return modelUser.answer(row, candidates);
        });
    TableGrid expectedMerged, expectedUnmerged1, expectedUnmerged2;
    FillByHand(in, expected, {expectedMerged, expectedUnmerged1, expectedUnmerged2},
               OnePixelPerByte);

    TableGrid merged, unmerged1, unmerged2;
    const MergeSummary summary = RunMerge(
        in, {merged, unmerged1, unmerged2},
        [&](int row, std::span<const int> candidates, QuestionNumber) {
            return realUser.answer(row, candidates);
        },
        OnePixelPerByte);

    FUZZ_CHECK(realUser.asked == modelUser.asked);
    FUZZ_CHECK(realUser.asked == expected.questions);
    FUZZ_CHECK(summary.mergedRows == static_cast<int>(expected.merged.size()));
    FUZZ_CHECK(summary.unmergedRows1 == static_cast<int>(expected.unmerged1.size()));
    FUZZ_CHECK(summary.unmergedRows2 == static_cast<int>(expected.unmerged2.size()));
    FUZZ_CHECK(summary.ambiguousRows == static_cast<int>(expected.questions.size()));
    FUZZ_CHECK(summary.mergedRows + summary.unmergedRows1 == table1.rowCount() - 1);
    FUZZ_CHECK(summary.mergedRows + summary.unmergedRows2 == table2.rowCount() - 1);
    FUZZ_CHECK(sameTable(merged, expectedMerged));
    FUZZ_CHECK(sameTable(unmerged1, expectedUnmerged1));
    FUZZ_CHECK(sameTable(unmerged2, expectedUnmerged2));
    return 0;
}
