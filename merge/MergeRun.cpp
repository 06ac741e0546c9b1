#include "merge/MergeRun.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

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
    [[nodiscard]] std::string of(const TableGrid& grid, int row) const {
        std::string joined;
        for (const auto& [slot, column] : slots_) {
            const std::string key =
                BuildComparisonKey(grid.row(row).cell(static_cast<size_t>(column)), slot, options_);
            const auto length = static_cast<uint32_t>(key.size());
            joined.append(reinterpret_cast<const char*>(&length), sizeof length);
            joined.append(key);
        }
        return joined;
    }

private:
    struct Slot {
        int number;
        int column;
    };
    std::vector<Slot> slots_;
    KeyOptions options_;
};

/// Table-2 rows grouped by joined key, in ascending row order, with consumed rows taken out
/// lazily: a row consumed at the front just moves the front, one elsewhere is compacted away
/// the next time the group is read.
class CandidateIndex {
public:
    CandidateIndex(const TableGrid& table2, const JoinedKeys& keys)
        : available_(static_cast<size_t>(table2.rowCount()), true),
          groupOf_(static_cast<size_t>(table2.rowCount()), -1) {
        std::unordered_map<std::string, int> groupByKey;
        groupByKey.reserve(static_cast<size_t>(table2.rowCount()));
        for (int r = 1; r < table2.rowCount(); ++r) {
            const auto [it, added] =
                groupByKey.try_emplace(keys.of(table2, r), static_cast<int>(groups_.size()));
            if (added) {
                groups_.emplace_back();
            }
            groups_[static_cast<size_t>(it->second)].rows.push_back(r);
            groupOf_[static_cast<size_t>(r)] = it->second;
        }
        groupByKey_ = std::move(groupByKey);
    }

    /// The available rows whose key is this one, ascending.
    [[nodiscard]] std::span<const int> candidates(const std::string& key) {
        const auto it = groupByKey_.find(key);
        if (it == groupByKey_.end()) {
            return {};
        }
        Group& group = groups_[static_cast<size_t>(it->second)];
        if (group.holes > 0) {
            size_t kept = 0;
            for (size_t i = group.begin; i < group.rows.size(); ++i) {
                if (available_[static_cast<size_t>(group.rows[i])]) {
                    group.rows[kept++] = group.rows[i];
                }
            }
            group.rows.resize(kept);
            group.begin = 0;
            group.holes = 0;
        }
        return std::span<const int>(group.rows).subspan(group.begin);
    }

    void consume(int row) {
        available_[static_cast<size_t>(row)] = false;
        Group& group = groups_[static_cast<size_t>(groupOf_[static_cast<size_t>(row)])];
        ++group.holes;
        while (group.begin < group.rows.size() &&
               !available_[static_cast<size_t>(group.rows[group.begin])]) {
            ++group.begin;
            --group.holes;
        }
    }

    [[nodiscard]] bool available(int row) const { return available_[static_cast<size_t>(row)]; }

private:
    struct Group {
        std::vector<int> rows;
        size_t begin = 0;
        size_t holes = 0;
    };
    std::vector<bool> available_;
    std::vector<int> groupOf_;
    std::vector<Group> groups_;
    std::unordered_map<std::string, int> groupByKey_;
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
    RowBuilder builder;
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
    const RowCells built = builder.build();
    size_t written = 1;
    for (const auto& items : {&items1, &items2}) {
        for (const auto& item : *items) {
            written += item.ticked ? 1 : 0;
        }
    }
    merged.setRow(m, RowCells::splice(built, written, merged.row(m)));
}

MergeSummary RunMerge(const MergeInputs& in, const MergeResults& out,
                      const ResolveAmbiguity& resolve, const TextMeasure& measure) {
    resetResultGrid(out.merged);
    resetResultGrid(out.unmerged1);
    resetResultGrid(out.unmerged2);

    for (const auto& items : {&in.items1, &in.items2}) {
        for (const auto& item : *items) {
            if (item.ticked) {
                out.merged.setColCount(out.merged.colCount() + 1);
                out.merged.setCell(out.merged.colCount() - 1, 0, item.text);
            }
        }
    }

    const JoinedKeys keys1(in.table1Fields, in.table2Fields, in.options);
    const JoinedKeys keys2(in.table2Fields, in.table1Fields, in.options);
    CandidateIndex index(in.table2, keys2);

    MergeSummary summary;
    for (int r1 = 1; r1 < in.table1.rowCount(); ++r1) {
        const std::span<const int> candidates = index.candidates(keys1.of(in.table1, r1));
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
            AppendMergedRow(out.merged, in.table1, r1, in.items1, in.table2, *partner, in.items2);
            index.consume(*partner);
            ++summary.mergedRows;
        } else {
            AppendGridRow(out.unmerged1, in.table1, r1);
            ++summary.unmergedRows1;
        }
    }
    for (int r2 = 1; r2 < in.table2.rowCount(); ++r2) {
        if (index.available(r2)) {
            AppendGridRow(out.unmerged2, in.table2, r2);
            ++summary.unmergedRows2;
        }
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
    CopyGridRow(out.unmerged1, 0, in.table1, 0);
    CopyGridRow(out.unmerged2, 0, in.table2, 0);
    FitColumnWidths(out.merged, measure);
    FitColumnWidths(out.unmerged1, measure);
    FitColumnWidths(out.unmerged2, measure);
    return summary;
}
