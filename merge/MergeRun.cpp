#include "merge/MergeRun.h"

#include "table/StringIds.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>

namespace {

void resetResultGrid(TableGrid& grid) {
    for (int r = 0; r < grid.rowCount(); ++r) {
        grid.setRow(r, RowCells{});
    }
    grid.setColCount(1);
    grid.setRowCount(1);
}

/// The keys of every slot in use, joined so that different key lists never join alike.
class JoinedKeys {
public:
    JoinedKeys(const SlotColumns& columns, const SlotColumns& otherSide, const KeyOptions& options)
        : options_(options) {
        for (int slot = 0; slot < 4; ++slot) {
            if (columns[slot] != 0 && otherSide[slot] != 0) {
                slots_.push_back({slot + 1, columns[slot]});
            }
        }
    }
    /// Writes the joined key of a row into out (emptied first).
    void of(const TableGrid& grid, int row, std::string& out) const {
        out.clear();
        for (const auto& [slot, column] : slots_) {
            const size_t lengthAt = out.size();
            out.append(sizeof(uint32_t), '\0');
            AppendComparisonKey(grid.row(row).cell(static_cast<size_t>(column)), slot, options_,
                                out);
            const auto length = static_cast<uint32_t>(out.size() - lengthAt - sizeof(uint32_t));
            std::memcpy(out.data() + lengthAt, &length, sizeof length);
        }
    }

private:
    struct Slot {
        int number;
        int column;
    };
    std::vector<Slot> slots_;
    KeyOptions options_;
};

/// Table-2 rows grouped by joined key, each group a run of ascending rows in one array, with
/// consumed rows taken out lazily: a row consumed at the front just moves the front, one
/// elsewhere is compacted away the next time the group is read. Keys live in one buffer and an
/// open-addressing table finds a key's group.
class CandidateIndex {
public:
    CandidateIndex(const TableGrid& table2, const JoinedKeys& keys)
        : available_(static_cast<size_t>(table2.rowCount()), true),
          groupOf_(static_cast<size_t>(table2.rowCount()), 0) {
        size_t capacity = 16;
        while (capacity < 2 * static_cast<size_t>(table2.rowCount())) {
            capacity *= 2;
        }
        slots_.assign(capacity, kEmpty);
        std::string key;
        for (int r = 1; r < table2.rowCount(); ++r) {
            keys.of(table2, r, key);
            int32_t& slot = findSlot(key);
            if (slot == kEmpty) {
                slot = static_cast<int32_t>(groups_.size());
                groups_.push_back({keyBytes_.size(), key.size(), 0, 0, 0, 0});
                keyBytes_.append(key);
            }
            groupOf_[static_cast<size_t>(r)] = static_cast<uint32_t>(slot);
            ++groups_[static_cast<size_t>(slot)].end;
        }
        uint32_t next = 0;
        for (Group& group : groups_) {
            group.start = group.begin = next;
            next += group.end;
            group.end = group.start;
        }
        rows_.resize(next);
        for (int r = 1; r < table2.rowCount(); ++r) {
            Group& group = groups_[groupOf_[static_cast<size_t>(r)]];
            rows_[group.end++] = r;
        }
    }

    /// The available rows whose key is this one, ascending.
    [[nodiscard]] std::span<const int> candidates(std::string_view key) {
        const int32_t slot = findSlot(key);
        if (slot == kEmpty) {
            return {};
        }
        Group& group = groups_[static_cast<size_t>(slot)];
        if (group.holes > 0) {
            uint32_t kept = group.start;
            for (uint32_t i = group.begin; i < group.end; ++i) {
                if (available_[static_cast<size_t>(rows_[i])]) {
                    rows_[kept++] = rows_[i];
                }
            }
            group.begin = group.start;
            group.end = kept;
            group.holes = 0;
        }
        return std::span<const int>(rows_.data() + group.begin, group.end - group.begin);
    }

    void consume(int row) {
        available_[static_cast<size_t>(row)] = false;
        Group& group = groups_[groupOf_[static_cast<size_t>(row)]];
        ++group.holes;
        while (group.begin < group.end && !available_[static_cast<size_t>(rows_[group.begin])]) {
            ++group.begin;
            --group.holes;
        }
    }

    [[nodiscard]] bool available(int row) const { return available_[static_cast<size_t>(row)]; }

private:
    static constexpr int32_t kEmpty = -1;
    struct Group {
        size_t keyStart;
        size_t keyLength;
        uint32_t start; // first place of the group's run in rows_
        uint32_t end;   // one past its last row still listed
        uint32_t begin; // first row not yet known to be consumed
        uint32_t holes; // consumed rows still listed between begin and end
    };

    /// The table slot holding this key's group, or the empty slot where it would go.
    int32_t& findSlot(std::string_view key) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = HashBytes(key) & mask;; i = (i + 1) & mask) {
            int32_t& slot = slots_[i];
            if (slot == kEmpty) {
                return slot;
            }
            const Group& group = groups_[static_cast<size_t>(slot)];
            if (std::string_view(keyBytes_).substr(group.keyStart, group.keyLength) == key) {
                return slot;
            }
        }
    }

    std::vector<bool> available_;
    std::vector<uint32_t> groupOf_;
    std::vector<Group> groups_;
    std::vector<int> rows_;
    std::string keyBytes_;
    std::vector<int32_t> slots_;
};

std::string_view decimal(char (&buffer)[16], int value) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, static_cast<size_t>(end - buffer)};
}

} // namespace

void AppendMergedRow(TableGrid& merged, const TableGrid& table1, int table1Row,
                     const std::vector<FieldItem>& items1, const TableGrid& table2, int table2Row,
                     const std::vector<FieldItem>& items2) {
    merged.setRowCount(merged.rowCount() + 1);
    const int m = merged.rowCount() - 1;
    char buffer[16];
    static thread_local RowBuilder builder;
    builder.clear();
    builder.add(decimal(buffer, m));
    for (size_t i = 0; i < items1.size(); ++i) {
        if (items1[i].ticked) {
            builder.add(table1.cell(static_cast<int>(i + 1), table1Row));
        }
    }
    for (size_t j = 0; j < items2.size(); ++j) {
        if (items2[j].ticked) {
            builder.add(table2.cell(static_cast<int>(j + 1), table2Row));
        }
    }
    RowCells built = builder.build();
    size_t written = 1;
    for (const auto& items : {&items1, &items2}) {
        for (const auto& item : *items) {
            written += item.ticked ? 1 : 0;
        }
    }
    if (merged.row(m).empty()) {
        merged.setRow(m, std::move(built));
    } else {
        merged.setRow(m, RowCells::splice(built, written, merged.row(m)));
    }
}

namespace {

/// AppendGridRow for a source row nobody needs any more: the row's block changes owner instead
/// of being copied.
void appendMovedRow(TableGrid& target, TableGrid& source, int sourceRow) {
    target.setColCount(source.colCount());
    RowCells row = source.takeRow(sourceRow);
    row.truncate(static_cast<size_t>(source.colCount()));
    target.setRowCount(target.rowCount() + 1);
    const int last = target.rowCount() - 1;
    if (target.row(last).empty()) {
        target.setRow(last, std::move(row));
    } else {
        target.setRow(
            last, RowCells::splice(row, static_cast<size_t>(source.colCount()), target.row(last)));
    }
}

/// Puts a source row at the end of an unmerged table: copied from a table that stays, moved out
/// of one that is being used up.
void placeUnmergedRow(TableGrid& target, const TableGrid& source, int row) {
    AppendGridRow(target, source, row);
}
void placeUnmergedRow(TableGrid& target, TableGrid& source, int row) {
    appendMovedRow(target, source, row);
}

/// A merged row's sources: kept in a table that stays, dropped from one that is being used up.
void releaseMergedRow(const TableGrid& /*source*/, int /*row*/) {}
void releaseMergedRow(TableGrid& source, int row) {
    (void)source.takeRow(row);
}

/// The one fill behind both public forms; Table is `const TableGrid` to copy rows and
/// `TableGrid` to move them.
template <typename Table>
void fillResults(const MergePlan& plan, Table& table1, Table& table2,
                 const std::vector<FieldItem>& items1, const std::vector<FieldItem>& items2,
                 const MergeResults& out, const TextMeasure& measure) {
    assert(plan.partnerOf.size() == static_cast<size_t>(std::max(table1.rowCount(), 1)));
    for (const TableGrid* result : {&out.merged, &out.unmerged1, &out.unmerged2}) {
        assert(result != &table1 && result != &table2);
        (void)result;
    }
    assert(&out.merged != &out.unmerged1 && &out.merged != &out.unmerged2 &&
           &out.unmerged1 != &out.unmerged2);
    resetResultGrid(out.merged);
    resetResultGrid(out.unmerged1);
    resetResultGrid(out.unmerged2);

    for (const auto& items : {&items1, &items2}) {
        for (const auto& item : *items) {
            if (item.ticked) {
                out.merged.setColCount(out.merged.colCount() + 1);
                out.merged.setCell(out.merged.colCount() - 1, 0, item.text);
            }
        }
    }

    constexpr int kAhead = 8; // rows lie wherever the sort left them
    const int rows1 = table1.rowCount();
    for (int r1 = 1; r1 < rows1; ++r1) {
        if (r1 + kAhead < rows1) {
            __builtin_prefetch(table1.row(r1 + kAhead).storage());
        }
        const int r2 = plan.partnerOf[static_cast<size_t>(r1)];
        if (r2 != MergePlan::kUnmerged) {
            AppendMergedRow(out.merged, table1, r1, items1, table2, r2, items2);
            releaseMergedRow(table1, r1);
            releaseMergedRow(table2, r2);
        } else {
            placeUnmergedRow(out.unmerged1, table1, r1);
        }
    }
    for (const int r2 : plan.leftovers2) {
        placeUnmergedRow(out.unmerged2, table2, r2);
    }

    if (out.merged.rowCount() >= 2) {
        out.merged.setFixedRows(1);
    }
    if (out.merged.colCount() >= 2) {
        out.merged.setFixedCols(1);
    }
    for (TableGrid* unmerged : {&out.unmerged1, &out.unmerged2}) {
        if (unmerged->rowCount() >= 2) {
            unmerged->setFixedRows(1);
        }
    }
    CopyGridRow(out.unmerged1, 0, table1, 0);
    CopyGridRow(out.unmerged2, 0, table2, 0);
    FitColumnWidths(out.merged, measure);
    FitColumnWidths(out.unmerged1, measure);
    FitColumnWidths(out.unmerged2, measure);
}

} // namespace

MergePlan PlanMerge(const MergeInputs& in, const ResolveAmbiguity& resolve) {
    const JoinedKeys keys1(in.table1Fields, in.table2Fields, in.options);
    const JoinedKeys keys2(in.table2Fields, in.table1Fields, in.options);
    CandidateIndex index(in.table2, keys2);

    MergePlan plan;
    plan.partnerOf.assign(static_cast<size_t>(std::max(in.table1.rowCount(), 1)),
                          MergePlan::kUnmerged);
    MergeSummary& summary = plan.summary;
    std::string key;
    constexpr int kAhead = 8; // table-1 rows lie wherever the sort left them
    for (int r1 = 1; r1 < in.table1.rowCount(); ++r1) {
        if (r1 + kAhead < in.table1.rowCount()) {
            __builtin_prefetch(in.table1.row(r1 + kAhead).storage());
        }
        keys1.of(in.table1, r1, key);
        const std::span<const int> candidates = index.candidates(key);
        std::optional<int> partner;
        if (candidates.size() == 1) {
            partner = candidates.front();
        } else if (candidates.size() >= 2) {
            ++summary.ambiguousRows;
            if (resolve) {
                partner = resolve(r1, candidates);
            }
            // Only a listed candidate can be taken.
            if (partner && !std::binary_search(candidates.begin(), candidates.end(), *partner)) {
                partner.reset();
            }
        }
        if (partner) {
            plan.partnerOf[static_cast<size_t>(r1)] = *partner;
            index.consume(*partner);
            ++summary.mergedRows;
        } else {
            ++summary.unmergedRows1;
        }
    }
    for (int r2 = 1; r2 < in.table2.rowCount(); ++r2) {
        if (index.available(r2)) {
            plan.leftovers2.push_back(r2);
        }
    }
    summary.unmergedRows2 = static_cast<int>(plan.leftovers2.size());
    return plan;
}

void FillMergeResults(const MergePlan& plan, const MergeInputs& inputs, const MergeResults& results,
                      const TextMeasure& measure) {
    fillResults(plan, inputs.table1, inputs.table2, inputs.items1, inputs.items2, results, measure);
}

void FillMergeResultsMovingRows(const MergePlan& plan, TableGrid& table1, TableGrid& table2,
                                const std::vector<FieldItem>& items1,
                                const std::vector<FieldItem>& items2, const MergeResults& results,
                                const TextMeasure& measure) {
    fillResults(plan, table1, table2, items1, items2, results, measure);
}

MergeSummary RunMerge(const MergeInputs& inputs, const MergeResults& results,
                      const ResolveAmbiguity& resolve, const TextMeasure& measure) {
    const MergePlan plan = PlanMerge(inputs, resolve);
    FillMergeResults(plan, inputs, results, measure);
    return plan.summary;
}
