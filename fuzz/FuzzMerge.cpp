// The merge against the plain nested loop it replaces: two small tables, slots, ticks, options
// and the user's answers taken from the input; the same questions in the same order, the same
// rows merged, and every data row of both tables ending in exactly one result table.
#include "FuzzSupport.h"
#include "merge/MergeRun.h"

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

struct Question {
    int table1Row;
    std::vector<int> candidates;
    bool operator==(const Question&) const = default;
};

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
    std::vector<Question> asked;

private:
    Script answers_;
};

struct Placement {
    std::vector<std::pair<int, int>> merged; // (table-1 row, table-2 row)
    std::vector<int> unmerged1;
    std::vector<int> unmerged2;
};

Placement nestedLoop(const MergeInputs& in, ScriptedUser& user) {
    Placement placement;
    std::vector<bool> available(static_cast<size_t>(in.table2.rowCount()), true);
    for (int r1 = 1; r1 < in.table1.rowCount(); ++r1) {
        std::vector<int> candidates;
        for (int r2 = 1; r2 < in.table2.rowCount(); ++r2) {
            if (!available[static_cast<size_t>(r2)]) {
                continue;
            }
            bool match = true;
            for (int i = 0; i < 4; ++i) {
                if (in.table1Fields[i] != 0 && in.table2Fields[i] != 0) {
                    match = match && BuildComparisonKey(in.table1.cell(in.table1Fields[i], r1),
                                                        i + 1, in.options) ==
                                         BuildComparisonKey(in.table2.cell(in.table2Fields[i], r2),
                                                            i + 1, in.options);
                }
            }
            if (match) {
                candidates.push_back(r2);
            }
        }
        std::optional<int> partner;
        if (candidates.size() == 1) {
            partner = candidates[0];
        } else if (candidates.size() >= 2) {
            partner = user.answer(r1, candidates);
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

void checkRowCopies(const TableGrid& result, const TableGrid& source,
                    const std::vector<int>& rows) {
    FUZZ_CHECK(result.rowCount() == 1 + static_cast<int>(rows.size()));
    for (size_t k = 0; k < rows.size(); ++k) {
        for (int c = 0; c < source.colCount(); ++c) {
            FUZZ_CHECK(result.cell(c, static_cast<int>(k + 1)) == source.cell(c, rows[k]));
        }
    }
    for (int c = 0; c < result.colCount(); ++c) {
        FUZZ_CHECK(result.cell(c, 0) == source.cell(c, 0));
    }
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
    const Placement expected = nestedLoop(in, modelUser);

    TableGrid merged, unmerged1, unmerged2;
    const MergeSummary summary = RunMerge(
        in, {merged, unmerged1, unmerged2},
        [&](int row, std::span<const int> candidates) { return realUser.answer(row, candidates); },
        OneUnitPerByte);

    FUZZ_CHECK(realUser.asked == modelUser.asked);
    FUZZ_CHECK(summary.mergedRows == static_cast<int>(expected.merged.size()));
    FUZZ_CHECK(summary.unmergedRows1 == static_cast<int>(expected.unmerged1.size()));
    FUZZ_CHECK(summary.unmergedRows2 == static_cast<int>(expected.unmerged2.size()));
    FUZZ_CHECK(summary.mergedRows + summary.unmergedRows1 == table1.rowCount() - 1);
    FUZZ_CHECK(summary.mergedRows + summary.unmergedRows2 == table2.rowCount() - 1);

    FUZZ_CHECK(merged.rowCount() == 1 + static_cast<int>(expected.merged.size()));
    for (size_t m = 0; m < expected.merged.size(); ++m) {
        const int row = static_cast<int>(m + 1);
        const auto [r1, r2] = expected.merged[m];
        FUZZ_CHECK(merged.cell(0, row) == std::to_string(row));
        int c = 1;
        for (size_t i = 0; i < in.items1.size(); ++i) {
            if (in.items1[i].ticked) {
                FUZZ_CHECK(merged.cell(c++, row) == table1.cell(static_cast<int>(i + 1), r1));
            }
        }
        for (size_t j = 0; j < in.items2.size(); ++j) {
            if (in.items2[j].ticked) {
                FUZZ_CHECK(merged.cell(c++, row) == table2.cell(static_cast<int>(j + 1), r2));
            }
        }
    }
    int ticked = 0;
    for (const auto* items : {&in.items1, &in.items2}) {
        for (const auto& item : *items) {
            ticked += item.ticked ? 1 : 0;
        }
    }
    FUZZ_CHECK(merged.colCount() == 1 + ticked);
    checkRowCopies(unmerged1, table1, expected.unmerged1);
    checkRowCopies(unmerged2, table2, expected.unmerged2);
    return 0;
}
