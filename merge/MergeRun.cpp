#include "merge/MergeRun.h"

#include "files/TableExport.h"
#include "table/LargePages.h"
#include "table/PartsOnThreads.h"
#include "table/SeededHash.h"
#include "table/SortGridByColumn.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <charconv>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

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
    /// Appends the joined key of a row to out.
    void append(const SortedRows& rows, int row, std::string& out) const {
        const RowCells& cells = rows.source(row);
        for (const auto& [slot, column] : slots_) {
            const size_t lengthAt = out.size();
            out.append(sizeof(uint32_t), '\0');
            AppendComparisonKey(rows.cell(cells, column, row), slot, options_, out);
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

/// The joined keys of a run of rows, end to end in one buffer, with their hashes: built in one
/// walk down the rows, then looked up in an order that lets the next lookups be fetched ahead.
/// Key i (from 1) is that of the run's i-th row.
struct KeyList {
    std::string bytes;
    std::vector<uint32_t> ends{0}; // ends[i] = end of key i; ends[0] = 0
    std::vector<uint64_t> hashes{0};

    /// Replaces the list by the keys of rows first..last-1.
    void build(const SortedRows& rows, const JoinedKeys& keys, int first, int last) {
        bytes.clear();
        ends.resize(1);
        hashes.resize(1);
        constexpr int kAhead = 8;
        for (int r = first; r < last; ++r) {
            if (r + kAhead < last) {
                __builtin_prefetch(rows.source(r + kAhead).storage());
            }
            const size_t start = bytes.size();
            keys.append(rows, r, bytes);
            if (bytes.size() > UINT32_MAX) {
                throw std::length_error("keys");
            }
            ends.push_back(static_cast<uint32_t>(bytes.size()));
            hashes.push_back(HashBytes(std::string_view(bytes).substr(start)));
        }
    }
    [[nodiscard]] size_t size() const { return ends.size() - 1; }
    [[nodiscard]] std::string_view of(size_t i) const {
        return std::string_view(bytes).substr(ends[i - 1], ends[i] - ends[i - 1]);
    }
};

/// Rows rebuilt into keys one at a time, when two hashes agree: a table's keys are never all
/// held at once, only built a slice at a time, hashed and let go.
class RowKeys {
public:
    RowKeys(const SortedRows& rows, const JoinedKeys& keys)
        : rows_(rows.inStoredOrder()), keys_(keys) {}
    [[nodiscard]] const SortedRows& rows() const { return rows_; }
    [[nodiscard]] const JoinedKeys& keys() const { return keys_; }
    /// The key of the row stored at `row`, built into scratch.
    std::string_view of(int row, std::string& scratch) const {
        scratch.clear();
        keys_.append(rows_, row, scratch);
        return scratch;
    }

private:
    SortedRows rows_;
    const JoinedKeys& keys_;
};

/// Rows at a time in a slice of keys: small enough to stay in the processor's cache.
constexpr int kKeySlice = 8192;

/// Turns values indexed by stored row (entry 0 kept) into values indexed by row in the order.
void reorderByRow(std::vector<uint32_t>& values, const std::vector<int>& order) {
    const std::vector<uint32_t> stored = values;
    for (size_t i = 0; i < order.size(); ++i) {
        values[i + 1] = stored[static_cast<size_t>(order[i])];
    }
}

} // namespace

/// Table-2 rows grouped by joined key, each group a run of ascending rows in one array, with
/// consumed rows taken out lazily: a row consumed at the front just moves the front, one
/// elsewhere is compacted away the next time the group is read. An open-addressing table of
/// hash tags numbers the keys; table-1 keys are turned into those numbers before the loop, so
/// that the loop itself only reads integers.
class CandidateIndex {
public:
    static constexpr uint32_t kNoGroup = UINT32_MAX;

    /// The keys are those of the table-2 rows where they are stored, whatever order they are
    /// read in: the index can be built before that order is known.
    ///
    /// Until every key is looked up, the index holds only what the lookups read (the hash slots,
    /// one row of each group, every row's group): the groups' rows are laid out afterwards, by
    /// layOutGroups, once that room is given back.
    CandidateIndex(const RowKeys& keys2, int rows2)
        : rows2_(rows2), available_(static_cast<size_t>(std::max(rows2, 1)), true) {
        const auto rows = static_cast<size_t>(std::max(rows2, 1));
        ReserveOnLargePages(groupOf_, rows);
        groupOf_.resize(rows);
        size_t capacity = 16;
        while (capacity < 2 * static_cast<size_t>(rows2)) {
            capacity *= 2;
        }
        ReserveOnLargePages(slots_, capacity);
        slots_.assign(capacity, 0);
        mask_ = capacity - 1;
        KeyList slice;
        std::string scratch;
        for (int first = 1; first < rows2; first += kKeySlice) {
            const int last = std::min(rows2, first + kKeySlice);
            slice.build(keys2.rows(), keys2.keys(), first, last);
            const size_t count = slice.size();
            for (size_t i = 1; i <= count; ++i) {
                if (i + kAhead <= count) {
                    __builtin_prefetch(&slots_[slice.hashes[i + kAhead] & mask_]);
                }
                const int r = first + static_cast<int>(i) - 1;
                uint64_t& slot = findSlot(keys2, slice.hashes[i], slice.of(i), scratch);
                if (slot == 0) {
                    slot = tagOf(slice.hashes[i]) | static_cast<uint32_t>(r);
                    groupOf_[static_cast<size_t>(r)] = groupCount_++;
                } else {
                    groupOf_[static_cast<size_t>(r)] = groupOf_[static_cast<size_t>(rowOf(slot))];
                }
            }
        }
    }

    /// The groups of a list of table-1 keys, written to groups[0..]: kNoGroup where no table-2
    /// row has the key. keys2 are the keys the index was built from. Only reads the index, so
    /// that several lists can be looked up at once, each with a scratch of its own.
    ///
    /// A key found is checked against its group's first row, rebuilt from the table: the slot,
    /// the row's place, then its cells and its group are each fetched a few keys ahead, as soon
    /// as the step before has arrived.
    void lookUpGroups(const KeyList& keys1, const RowKeys& keys2, uint32_t* groups,
                      std::string& scratch) const {
        const size_t count = keys1.size();
        const SortedRows& rows2 = keys2.rows();
        // The row a key's first slot names when its tag agrees, else 0: only to fetch ahead.
        const auto likelyRow = [&](size_t i) -> int {
            const uint64_t hash = keys1.hashes[i];
            const uint64_t slot = slots_[hash & mask_];
            return (slot & kTagBits) == tagOf(hash) ? rowOf(slot) : 0;
        };
        constexpr size_t kSlotAhead = 16;
        constexpr size_t kPlaceAhead = 8;
        constexpr size_t kCellsAhead = 4;
        for (size_t i = 1; i <= count; ++i) {
            if (i + kSlotAhead <= count) {
                __builtin_prefetch(&slots_[keys1.hashes[i + kSlotAhead] & mask_]);
            }
            if (i + kPlaceAhead <= count) {
                if (const int row = likelyRow(i + kPlaceAhead); row != 0) {
                    __builtin_prefetch(rows2.sourceEntry(row));
                    __builtin_prefetch(&groupOf_[static_cast<size_t>(row)]);
                }
            }
            if (i + kCellsAhead <= count) {
                if (const int row = likelyRow(i + kCellsAhead); row != 0) {
                    const auto* cells = static_cast<const char*>(rows2.source(row).storage());
                    __builtin_prefetch(cells);
                    __builtin_prefetch(cells + 64);
                }
            }
            const uint64_t slot = lookUp(keys2, keys1.hashes[i], keys1.of(i), scratch);
            groups[i - 1] = slot != 0 ? groupOf_[static_cast<size_t>(rowOf(slot))] : kNoGroup;
        }
    }

    /// Once every key is looked up: drops what only the lookups read, then lays out each
    /// group's rows, ascending, for the merge loop. order, when set, lists the rows in the order
    /// the index numbers them in from now on (row r is the one stored at order[r - 1]).
    void layOutGroups(const std::vector<int>* order) {
        const size_t groupCount = groupCount_;
        // Swapped with an empty vector: assigning {} would empty it and keep its room.
        std::vector<uint64_t>().swap(slots_);
        // The keys were taken where the rows lie; the rows are numbered in the order.
        if (order != nullptr) {
            reorderByRow(groupOf_, *order);
        }
        ReserveOnLargePages(groups_, groupCount);
        groups_.assign(groupCount, {0, 0, 0, 0});
        for (int r = 1; r < rows2_; ++r) {
            ++groups_[groupOf_[static_cast<size_t>(r)]].end;
        }
        uint32_t next = 0;
        for (Group& group : groups_) {
            group.start = group.begin = next;
            next += group.end;
            group.end = group.start;
        }
        ReserveOnLargePages(rows_, next);
        rows_.resize(next);
        for (int r = 1; r < rows2_; ++r) {
            Group& group = groups_[groupOf_[static_cast<size_t>(r)]];
            rows_[group.end++] = r;
        }
    }

    /// The available rows of a group, ascending.
    [[nodiscard]] std::span<const int> candidates(uint32_t groupNumber) {
        if (groupNumber == kNoGroup) {
            return {};
        }
        Group& group = groups_[groupNumber];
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

    /// Fetches a group's entry ahead of its use.
    void prefetch(uint32_t groupNumber) const {
        if (groupNumber != kNoGroup) {
            __builtin_prefetch(&groups_[groupNumber]);
        }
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
    static constexpr size_t kAhead = 8;
    struct Group {
        uint32_t start; // first place of the group's run in rows_
        uint32_t end;   // one past its last row still listed
        uint32_t begin; // first row not yet known to be consumed
        uint32_t holes; // consumed rows still listed between begin and end
    };

    static constexpr uint64_t kTagBits = 0xFFFFFFFF00000000ULL;
    static uint64_t tagOf(uint64_t hash) { return hash & kTagBits; }
    /// The first stored row of a slot's group (data rows start at 1, so 0 is an empty slot).
    static int rowOf(uint64_t slot) { return static_cast<int>(slot & 0xFFFFFFFFULL); }

    /// While the index is built: the slot holding this key's group, or the empty slot where it
    /// would go. A slot holds the hash's high half and the first stored row of the group; 0 is
    /// empty. Hashes that agree are checked on the keys themselves, that row's key rebuilt.
    uint64_t& findSlot(const RowKeys& keys2, uint64_t hash, std::string_view key,
                       std::string& scratch) {
        const uint64_t tag = tagOf(hash);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            uint64_t& slot = slots_[i];
            if (slot == 0) {
                return slot;
            }
            if ((slot & kTagBits) == tag && keys2.of(rowOf(slot), scratch) == key) {
                return slot;
            }
        }
    }

    /// Once built: the slot of this key's group, or 0.
    [[nodiscard]] uint64_t lookUp(const RowKeys& keys2, uint64_t hash, std::string_view key,
                                  std::string& scratch) const {
        const uint64_t tag = tagOf(hash);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const uint64_t slot = slots_[i];
            if (slot == 0) {
                return 0;
            }
            if ((slot & kTagBits) == tag && keys2.of(rowOf(slot), scratch) == key) {
                return slot;
            }
        }
    }

    int rows2_;
    std::vector<bool> available_;
    std::vector<uint32_t> groupOf_; // by stored row until the groups are laid out
    uint32_t groupCount_ = 0;
    std::vector<Group> groups_;
    std::vector<int> rows_;
    std::vector<uint64_t> slots_;
    size_t mask_ = 0;
};

namespace {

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
    if (merged.row(m).empty()) {
        merged.setRow(m, builder);
        return;
    }
    size_t written = 1;
    for (const auto& items : {&items1, &items2}) {
        for (const auto& item : *items) {
            written += item.ticked ? 1 : 0;
        }
    }
    merged.setRow(m, RowCells::splice(builder.build(), written, merged.row(m)));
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

    out.merged.reserveRows(static_cast<size_t>(plan.summary.mergedRows) + 1);
    out.unmerged1.reserveRows(static_cast<size_t>(plan.summary.unmergedRows1) + 1);
    out.unmerged2.reserveRows(plan.leftovers2.size() + 1);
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

namespace {

/// The keys of table 2, where its rows are stored.
RowKeys table2Keys(const SortedRows& table2, const JoinedKeys& keysOf2) {
    return RowKeys(table2, keysOf2);
}

} // namespace

/// What table 1's lookups share: the keys of both tables where their rows are stored, table 2's
/// index, and the group found for each table-1 row, a slice of rows at a time.
struct MergeLookups::Work {
    /// throughOrders: the tables will be read through sort orders (their cells read as sorted),
    /// rather than as they are stored.
    Work(const MergeInputs& in, bool throughOrders, std::unique_ptr<CandidateIndex> groups)
        : keysOf1(in.table1Fields, in.table2Fields, in.options),
          keysOf2(in.table2Fields, in.table1Fields, in.options),
          keys1(throughOrders ? SortedRows::storedAsIfSorted(in.table1) : SortedRows(in.table1),
                keysOf1),
          keys2(throughOrders ? SortedRows::storedAsIfSorted(in.table2) : SortedRows(in.table2),
                keysOf2),
          index(std::move(groups)), rows1(in.table1.rowCount()),
          slices((std::max(rows1 - 1, 0) + kKeySlice - 1) / kKeySlice) {
        groupOfRow1.assign(static_cast<size_t>(std::max(rows1, 1)), CandidateIndex::kNoGroup);
    }

    const JoinedKeys keysOf1;
    const JoinedKeys keysOf2;
    const RowKeys keys1;
    const RowKeys keys2;
    std::unique_ptr<CandidateIndex> index;
    const int rows1;
    const int slices;
    // Only the group numbers of the keys are kept, by stored table-1 row: each key is built a
    // slice at a time, hashed, and rebuilt from its row only to be told apart from another key
    // with the same hash.
    std::vector<uint32_t> groupOfRow1;
    std::atomic<int> nextSlice{0};
    std::atomic<int> slicesDone{0};
};

MergeLookups::MergeLookups(const MergeInputs& inputs, Table2Groups table2Groups)
    : work_(std::make_unique<Work>(inputs, true, std::move(table2Groups.index_))) {}
MergeLookups::MergeLookups(std::unique_ptr<Work> work) : work_(std::move(work)) {}
MergeLookups::MergeLookups(MergeLookups&&) noexcept = default;
MergeLookups& MergeLookups::operator=(MergeLookups&&) noexcept = default;
MergeLookups::~MergeLookups() = default;

void MergeLookups::help() {
    Work& work = *work_;
    KeyList slice;
    std::string scratch;
    for (;;) {
        const int next = work.nextSlice.fetch_add(1, std::memory_order_relaxed);
        if (next >= work.slices) {
            return;
        }
        const int first = 1 + next * kKeySlice;
        const int last = std::min(work.rows1, first + kKeySlice);
        slice.build(work.keys1.rows(), work.keysOf1, first, last);
        work.index->lookUpGroups(slice, work.keys2, &work.groupOfRow1[static_cast<size_t>(first)],
                                 scratch);
        work.slicesDone.fetch_add(1, std::memory_order_release);
    }
}

namespace {

/// The plan once every table-1 row is looked up. table1 and table2 are the inputs' tables as
/// the plan reads them.
MergePlan planMerge(const SortedRows& table1, const SortedRows& table2, MergeLookups::Work& work,
                    const ResolveAmbiguity& resolve) {
    if (work.slicesDone.load(std::memory_order_acquire) != work.slices) {
        // A lookup failed; its failure was told to whoever asked for it.
        throw std::logic_error("merge planned before its lookups");
    }
    const int rows1 = table1.rowCount();
    const int rows2 = table2.rowCount();
    CandidateIndex& index = *work.index;
    index.layOutGroups(table2.order());
    std::vector<uint32_t> groupOfRow1 = std::move(work.groupOfRow1);
    if (table1.order() != nullptr) {
        reorderByRow(groupOfRow1, *table1.order());
    }

    MergePlan plan;
    plan.partnerOf.assign(static_cast<size_t>(std::max(rows1, 1)), MergePlan::kUnmerged);
    MergeSummary& summary = plan.summary;
    constexpr int kAhead = 8;
    for (int r1 = 1; r1 < rows1; ++r1) {
        if (r1 + kAhead < rows1) {
            index.prefetch(groupOfRow1[static_cast<size_t>(r1 + kAhead)]);
        }
        const std::span<const int> candidates =
            index.candidates(groupOfRow1[static_cast<size_t>(r1)]);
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
    for (int r2 = 1; r2 < rows2; ++r2) {
        if (index.available(r2)) {
            plan.leftovers2.push_back(r2);
        }
    }
    summary.unmergedRows2 = static_cast<int>(plan.leftovers2.size());
    return plan;
}

/// Builds the cells of output rows, columns 1.., as views into the tables.
class RowCellsOut {
public:
    void clear() { cells_.clear(); }
    void add(std::string_view text) { cells_.push_back(text); }
    /// Columns from..to-1 of a row.
    void add(const SortedRows& rows, int r, int from, int to) {
        const RowCells& source = rows.source(r);
        for (int c = from; c < to; ++c) {
            cells_.push_back(rows.cell(source, c, r));
        }
    }
    /// The ticked fields of a row, in field-list order.
    void addTicked(const SortedRows& rows, int r, const std::vector<FieldItem>& items) {
        const RowCells& source = rows.source(r);
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].ticked) {
                cells_.push_back(rows.cell(source, static_cast<int>(i + 1), r));
            }
        }
    }
    [[nodiscard]] std::span<const std::string_view> cells() const { return cells_; }

private:
    std::vector<std::string_view> cells_;
};

int tickedCount(const std::vector<FieldItem>& items) {
    return static_cast<int>(std::count_if(items.begin(), items.end(),
                                          [](const FieldItem& item) { return item.ticked; }));
}

} // namespace

MergePlan PlanMerge(const MergeInputs& in, const ResolveAmbiguity& resolve) {
    const SortedRows table2(in.table2);
    const JoinedKeys keysOf2(in.table2Fields, in.table1Fields, in.options);
    MergeLookups lookups(std::make_unique<MergeLookups::Work>(
        in, false,
        std::make_unique<CandidateIndex>(table2Keys(table2, keysOf2), table2.rowCount())));
    lookups.help();
    return planMerge(SortedRows(in.table1), table2, *lookups.work_, resolve);
}

Table2Groups::Table2Groups(const MergeInputs& in) {
    const SortedRows table2 = SortedRows::storedAsIfSorted(in.table2);
    const JoinedKeys keysOf2(in.table2Fields, in.table1Fields, in.options);
    index_ = std::make_unique<CandidateIndex>(table2Keys(table2, keysOf2), table2.rowCount());
}
Table2Groups::Table2Groups(Table2Groups&&) noexcept = default;
Table2Groups& Table2Groups::operator=(Table2Groups&&) noexcept = default;
Table2Groups::~Table2Groups() = default;

MergePlan PlanMerge(const MergeInputs& in, const ResolveAmbiguity& resolve,
                    const SortOrders& orders, MergeLookups lookups) {
    assert(orders.table1.size() == static_cast<size_t>(std::max(in.table1.rowCount() - 1, 0)));
    assert(orders.table2.size() == static_cast<size_t>(std::max(in.table2.rowCount() - 1, 0)));
    // Slices nobody helped with are looked up here.
    lookups.help();
    return planMerge(SortedRows(in.table1, &orders.table1), SortedRows(in.table2, &orders.table2),
                     *lookups.work_, resolve);
}

MergePlan PlanMerge(const MergeInputs& in, const ResolveAmbiguity& resolve,
                    const SortOrders& orders, Table2Groups table2Groups, int threads) {
    MergeLookups lookups(in, std::move(table2Groups));
    RunPartsOnThreads(static_cast<size_t>(std::max(threads, 1)),
                      [&](size_t /*part*/) { lookups.help(); });
    return PlanMerge(in, resolve, orders, std::move(lookups));
}

MergePlan PlanMerge(const MergeInputs& in, const ResolveAmbiguity& resolve,
                    const SortOrders& orders, int threads) {
    return PlanMerge(in, resolve, orders, Table2Groups(in), threads);
}

namespace {

/// Appends what it is given to a piece of text.
class AppendingSink final : public ByteSink {
public:
    explicit AppendingSink(std::string& text) : text_(text) {}
    void write(std::string_view bytes) override { text_.append(bytes); }

private:
    std::string& text_;
};

/// The rows of one result, a stretch at a time: the stretches are numbered along the walk that
/// gives the result's rows (table 1's rows for the merged and table-1 tables, table 2's
/// leftovers for the other), so that they can be formatted apart and written in turn.
class ResultRows {
public:
    ResultRows(MergeResult which, const MergePlan& plan, const MergeInputs& in,
               const SortOrders& orders)
        : which_(which), plan_(plan), in_(in), table1_(in.table1, &orders.table1),
          table2_(in.table2, &orders.table2) {}

    [[nodiscard]] int columns() const {
        if (which_ == MergeResult::Merged) {
            return 1 + tickedCount(in_.items1) + tickedCount(in_.items2);
        }
        const bool first = which_ == MergeResult::Unmerged1;
        const int count = first ? plan_.summary.unmergedRows1 : plan_.summary.unmergedRows2;
        // A table without rows keeps its single column: nothing is written.
        return count > 0 ? table().colCount() : 1;
    }
    /// The length of the walk: stretches cover [0, walkLength()).
    [[nodiscard]] size_t walkLength() const {
        return which_ == MergeResult::Unmerged2
                   ? plan_.leftovers2.size()
                   : static_cast<size_t>(std::max(table1_.rowCount() - 1, 0));
    }
    void writeHeader(CsvRowWriter& out) {
        row_.clear();
        if (which_ == MergeResult::Merged) {
            for (const auto& items : {&in_.items1, &in_.items2}) {
                for (const auto& item : *items) {
                    if (item.ticked) {
                        row_.add(item.text);
                    }
                }
            }
        } else {
            row_.add(table(), 0, 1, table().colCount());
        }
        out.write(row_.cells());
    }
    /// Writes the rows of the walk's steps [from, to).
    void writeStretch(size_t from, size_t to, CsvRowWriter& out);

private:
    [[nodiscard]] const SortedRows& table() const {
        return which_ == MergeResult::Unmerged2 ? table2_ : table1_;
    }

    MergeResult which_;
    const MergePlan& plan_;
    const MergeInputs& in_;
    SortedRows table1_;
    SortedRows table2_;
    RowCellsOut row_;
};

void ResultRows::writeStretch(size_t from, size_t to, CsvRowWriter& out) {
    const SortedRows& table1 = table1_;
    const SortedRows& table2 = table2_;
    const MergePlan& plan = plan_;
    RowCellsOut& row = row_;
    // Table 1's rows of the stretch: [first1, last1).
    const int first1 = static_cast<int>(from) + 1;
    const int last1 = static_cast<int>(to) + 1;
    // Rows are read where they lie, out of memory order: the place of a row's cells is fetched
    // well ahead, the cells themselves once that place has arrived. (The fetches stay in the
    // loops' own bodies: moved into a helper, the compiler drops them.)
    constexpr int kPlaceAhead = 16;
    constexpr int kCellsAhead = 8;
    static const char kNothing[64] = {};
    auto placeOf = [](const SortedRows& rows, int r) {
        return r > 0 ? rows.sourceEntry(r) : static_cast<const void*>(kNothing);
    };
    auto cellsOf = [](const SortedRows& rows, int r) {
        return r > 0 ? static_cast<const char*>(rows.source(r).storage()) : kNothing;
    };
    auto ahead1 = [&](int r1, int distance) { return r1 + distance < last1 ? r1 + distance : 0; };
    auto partnerAhead = [&](int r1, int distance) {
        const int ahead = ahead1(r1, distance);
        return ahead > 0 ? plan.partnerOf[static_cast<size_t>(ahead)] : 0;
    };
    if (which_ == MergeResult::Merged) {
        for (int r1 = first1; r1 < last1; ++r1) {
            __builtin_prefetch(placeOf(table1, ahead1(r1, kPlaceAhead)));
            __builtin_prefetch(placeOf(table2, partnerAhead(r1, kPlaceAhead)));
            const char* cells1 = cellsOf(table1, ahead1(r1, kCellsAhead));
            __builtin_prefetch(cells1);
            __builtin_prefetch(cells1 + 64);
            const char* cells2 = cellsOf(table2, partnerAhead(r1, kCellsAhead));
            __builtin_prefetch(cells2);
            __builtin_prefetch(cells2 + 64);
            const int r2 = plan.partnerOf[static_cast<size_t>(r1)];
            if (r2 != MergePlan::kUnmerged) {
                row.clear();
                row.addTicked(table1, r1, in_.items1);
                row.addTicked(table2, r2, in_.items2);
                out.write(row.cells());
            }
        }
        return;
    }
    const SortedRows& table = this->table();
    const int columns = table.colCount();
    auto writeRow = [&](int r) {
        row.clear();
        row.add(table, r, 1, columns);
        out.write(row.cells());
    };
    if (which_ == MergeResult::Unmerged1) {
        auto unmergedAhead = [&](int r1, int distance) {
            const int ahead = ahead1(r1, distance);
            return ahead > 0 && plan.partnerOf[static_cast<size_t>(ahead)] == MergePlan::kUnmerged
                       ? ahead
                       : 0;
        };
        for (int r1 = first1; r1 < last1; ++r1) {
            __builtin_prefetch(placeOf(table1, unmergedAhead(r1, kPlaceAhead)));
            const char* cells = cellsOf(table1, unmergedAhead(r1, kCellsAhead));
            __builtin_prefetch(cells);
            __builtin_prefetch(cells + 64);
            if (plan.partnerOf[static_cast<size_t>(r1)] == MergePlan::kUnmerged) {
                writeRow(r1);
            }
        }
        return;
    }
    const std::vector<int>& rows2 = plan.leftovers2;
    auto leftoverAhead = [&](size_t i, size_t distance) {
        return i + distance < to ? rows2[i + distance] : 0;
    };
    for (size_t i = from; i < to; ++i) {
        __builtin_prefetch(placeOf(table2, leftoverAhead(i, kPlaceAhead)));
        const char* cells = cellsOf(table2, leftoverAhead(i, kCellsAhead));
        __builtin_prefetch(cells);
        __builtin_prefetch(cells + 64);
        writeRow(rows2[i]);
    }
}

/// Steps of a result's walk formatted in one stretch: about a megabyte of text, few enough
/// stretches to keep the threads' hand-overs rare.
constexpr size_t kStretchSteps = 8192;

} // namespace

void WriteMergeResultAsCsv(MergeResult which, const MergePlan& plan, const MergeInputs& in,
                           const SortOrders& orders, ByteSink& sink, int threads) {
    ResultRows rows(which, plan, in, orders);
    const int columns = rows.columns();
    const size_t steps = rows.walkLength();
    {
        CsvRowWriter out(sink, columns);
        rows.writeHeader(out);
        if (threads <= 1) {
            rows.writeStretch(0, steps, out);
        }
        out.finish();
    }
    if (threads <= 1) {
        return;
    }
    // Each thread formats stretches with rows of its own; the calling thread writes them in
    // turn, so the bytes are those of one walk down the result.
    const size_t stretches = (steps + kStretchSteps - 1) / kStretchSteps;
    MakeInOrderOnThreads<std::string>(
        stretches, static_cast<size_t>(threads), 4 * static_cast<size_t>(threads),
        [&](size_t k, std::string& text) {
            ResultRows stretch(which, plan, in, orders);
            text.clear();
            AppendingSink appending(text);
            CsvRowWriter out(appending, columns);
            stretch.writeStretch(k * kStretchSteps, std::min(steps, (k + 1) * kStretchSteps), out);
            out.finish();
        },
        [&](const std::string& text) {
            if (!text.empty()) {
                sink.write(text);
            }
        });
}

namespace {

/// Lays out one unmerged table from the rows listed (data rows of the sorted table, in order):
/// each in the form the sort writes it back in, numbered as the sorted table numbers it. With
/// `only`, the data rows hold the cells of those columns alone.
void fillUnmerged(TableGrid& out, const SortedRows& table, const std::vector<int>& rows,
                  const TextMeasure& measure, const std::vector<int>* only) {
    resetResultGrid(out);
    const int columns = table.colCount();
    // Columns laid out: all of the extent, or those asked for (the others left empty).
    std::vector<bool> kept;
    if (only != nullptr) {
        for (const int c : *only) {
            assert(c >= 1);
            kept.resize(std::max(kept.size(), static_cast<size_t>(c) + 1), false);
            kept[static_cast<size_t>(c)] = true;
        }
    }
    if (!rows.empty()) {
        out.setColCount(columns);
        out.reserveRows(rows.size() + 1);
        out.setRowCount(static_cast<int>(rows.size()) + 1);
    }
    RowBuilder builder;
    char buffer[16];
    constexpr size_t kAhead = 8; // rows lie wherever they were read into
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + kAhead < rows.size()) {
            __builtin_prefetch(table.source(rows[i + kAhead]).storage());
        }
        const int r = rows[i];
        const RowCells& source = table.source(r);
        builder.clear();
        builder.add(decimal(buffer, r));
        if (only != nullptr) {
            for (size_t c = 1; c < kept.size(); ++c) {
                builder.add(kept[c] ? table.cell(source, static_cast<int>(c), r)
                                    : std::string_view());
            }
            out.setRow(static_cast<int>(i) + 1, builder);
            continue;
        }
        // Runs of filled cells are copied whole; an empty cell reads as the sort writes it.
        for (int c = 1; c < columns;) {
            int filled = c;
            while (filled < columns && !source.cell(static_cast<size_t>(filled)).empty()) {
                ++filled;
            }
            builder.addCells(source, static_cast<size_t>(c), static_cast<size_t>(filled));
            if (filled < columns) {
                builder.add(table.cell(source, filled, r));
                ++filled;
            }
            c = filled;
        }
        out.setRow(static_cast<int>(i) + 1, builder);
    }
    if (out.rowCount() >= 2) {
        out.setFixedRows(1);
    }
    CopyGridRow(out, 0, table.grid(), 0);
    FitColumnWidths(out, measure);
}

} // namespace

void FillUnmergedResults(const MergePlan& plan, const MergeInputs& inputs, const SortOrders& orders,
                         TableGrid& unmerged1, TableGrid& unmerged2, const TextMeasure& measure,
                         const UnmergedColumns* only, int threads) {
    assert(&unmerged1 != &unmerged2);
    assert(&unmerged1 != &inputs.table1 && &unmerged1 != &inputs.table2);
    assert(&unmerged2 != &inputs.table1 && &unmerged2 != &inputs.table2);
    std::vector<int> rows1;
    rows1.reserve(static_cast<size_t>(plan.summary.unmergedRows1));
    for (size_t r1 = 1; r1 < plan.partnerOf.size(); ++r1) {
        if (plan.partnerOf[r1] == MergePlan::kUnmerged) {
            rows1.push_back(static_cast<int>(r1));
        }
    }
    const auto fill = [&](size_t table) {
        if (table == 0) {
            fillUnmerged(unmerged1, SortedRows(inputs.table1, &orders.table1), rows1, measure,
                         only != nullptr ? &only->table1 : nullptr);
        } else {
            fillUnmerged(unmerged2, SortedRows(inputs.table2, &orders.table2), plan.leftovers2,
                         measure, only != nullptr ? &only->table2 : nullptr);
        }
    };
    if (threads >= 2) {
        RunPartsOnThreads(2, fill);
    } else {
        fill(0);
        fill(1);
    }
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
