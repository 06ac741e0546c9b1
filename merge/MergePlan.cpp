// SPDX-License-Identifier: GPL-3.0-or-later
// The merge loop's plan: table 2's rows grouped by joined key, table 1's keys looked up in those
// groups (on several threads when asked), then each table-1 row given its partner in table order.
#include "merge/MergeRun.h"

#include "merge/MergeLookups.h"
#include "table/LargePages.h"
#include "table/PartsOnThreads.h"
#include "table/SeededHash.h"
#include "table/SortGridByColumn.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

/// The keys of every slot in use, joined so that different key lists never join alike.
class JoinedKeys {
public:
    /// The keys of one table: `column` picks its side of each slot in use.
    JoinedKeys(const MergeInputs& in, int SlotInUse::*column) : options_(in.options) {
        for (const SlotInUse& used : UsedSlots(in.table1Fields, in.table2Fields)) {
            slots_.push_back({used.slot, used.*column});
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

    /// Groups are numbered from 0 to groupCount() - 1.
    [[nodiscard]] uint32_t groupCount() const { return groupCount_; }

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

/// A table's rows where they are stored, their cells read as they will be planned: as sorted
/// when the plan reads the tables through orders.
SortedRows storedRows(const TableGrid& grid, bool throughOrders) {
    return throughOrders ? SortedRows::storedAsIfSorted(grid) : SortedRows(grid);
}

} // namespace

/// What table 1's lookups share: the keys of both tables where their rows are stored, table 2's
/// index, and the group found for each table-1 row, a slice of rows at a time.
struct MergeLookups::Work {
    /// throughOrders: the tables will be read through sort orders (their cells read as sorted),
    /// rather than as they are stored.
    Work(const MergeInputs& in, bool throughOrders, std::unique_ptr<CandidateIndex> groups)
        : keysOf1(in, &SlotInUse::column1), keysOf2(in, &SlotInUse::column2),
          keys1(storedRows(in.table1, throughOrders), keysOf1),
          keys2(storedRows(in.table2, throughOrders), keysOf2), index(std::move(groups)),
          rows1(in.table1.rowCount()),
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

/// How many questions are still to come if each is answered, kept up to date row by row. Rows of
/// different key groups never share a candidate, so the count is a sum over the groups: a group
/// with k candidates free and m of its table-1 rows still to come asks min(m, k - 1) more when
/// k >= 2 (each answer takes one candidate; the last one left is taken without a question).
class QuestionsToCome {
public:
    QuestionsToCome(CandidateIndex& index, const std::vector<uint32_t>& groupOfRow1)
        : rowsToCome_(index.groupCount(), 0) {
        for (size_t r1 = 1; r1 < groupOfRow1.size(); ++r1) {
            if (groupOfRow1[r1] != CandidateIndex::kNoGroup) {
                ++rowsToCome_[groupOfRow1[r1]];
            }
        }
        for (uint32_t group = 0; group < rowsToCome_.size(); ++group) {
            if (rowsToCome_[group] > 0) {
                count_ += asked(rowsToCome_[group], index.candidates(group).size());
            }
        }
    }

    /// Questions still to come, the one of the row being planned included.
    [[nodiscard]] int count() const { return count_; }

    /// A row of `group` planned, which had `candidates` free and took one of them or none.
    void rowPlanned(uint32_t group, size_t candidates, bool tookOne) {
        if (group == CandidateIndex::kNoGroup) {
            return;
        }
        uint32_t& rows = rowsToCome_[group];
        const int before = asked(rows, candidates);
        --rows;
        count_ += asked(rows, tookOne ? candidates - 1 : candidates) - before;
    }

private:
    static int asked(uint32_t rows, size_t candidates) {
        if (candidates < 2) {
            return 0;
        }
        return static_cast<int>(std::min<size_t>(rows, candidates - 1));
    }

    std::vector<uint32_t> rowsToCome_; // by group: its table-1 rows not yet planned
    int count_ = 0;
};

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
    // Only a run that asks numbers its questions.
    std::optional<QuestionsToCome> toCome;
    if (resolve) {
        toCome.emplace(index, groupOfRow1);
    }
    constexpr int kAhead = 8;
    for (int r1 = 1; r1 < rows1; ++r1) {
        if (r1 + kAhead < rows1) {
            index.prefetch(groupOfRow1[static_cast<size_t>(r1 + kAhead)]);
        }
        const uint32_t group = groupOfRow1[static_cast<size_t>(r1)];
        const std::span<const int> candidates = index.candidates(group);
        std::optional<int> partner;
        if (candidates.size() == 1) {
            partner = candidates.front();
        } else if (candidates.size() >= 2) {
            ++summary.ambiguousRows;
            if (resolve) {
                const int number = summary.ambiguousRows;
                partner = resolve(r1, candidates, {number, number - 1 + toCome->count()});
            }
            // Only a listed candidate can be taken.
            if (partner && !std::binary_search(candidates.begin(), candidates.end(), *partner)) {
                partner.reset();
            }
        }
        if (toCome) {
            toCome->rowPlanned(group, candidates.size(), partner.has_value());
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

} // namespace

Table2Groups::Table2Groups(const MergeInputs& in) : Table2Groups(in, true) {}
Table2Groups::Table2Groups(const MergeInputs& in, bool throughOrders) {
    const JoinedKeys keysOf2(in, &SlotInUse::column2);
    index_ = std::make_unique<CandidateIndex>(
        RowKeys(storedRows(in.table2, throughOrders), keysOf2), in.table2.rowCount());
}
Table2Groups::Table2Groups(Table2Groups&&) noexcept = default;
Table2Groups& Table2Groups::operator=(Table2Groups&&) noexcept = default;
Table2Groups::~Table2Groups() = default;

MergePlan PlanMerge(const MergeInputs& in, const PlanOptions& options) {
    const SortOrders* orders = options.orders;
    const bool throughOrders = orders != nullptr;
    // Lookups made beforehand were made for reading through orders.
    assert(options.lookups == nullptr || throughOrders);
    if (throughOrders) {
        assert(orders->table1.size() == static_cast<size_t>(std::max(in.table1.rowCount() - 1, 0)));
        assert(orders->table2.size() == static_cast<size_t>(std::max(in.table2.rowCount() - 1, 0)));
    }
    std::optional<MergeLookups> made;
    MergeLookups* lookups = options.lookups;
    if (lookups == nullptr) {
        made.emplace(MergeLookups(std::make_unique<MergeLookups::Work>(
            in, throughOrders, std::move(Table2Groups(in, throughOrders).index_))));
        lookups = &*made;
        RunPartsOnThreads(static_cast<size_t>(std::max(options.threads, 1)),
                          [&](size_t /*part*/) { lookups->help(); });
    }
    // Slices nobody helped with are looked up here.
    lookups->help();
    const SortedRows table1(in.table1, throughOrders ? &orders->table1 : nullptr);
    const SortedRows table2(in.table2, throughOrders ? &orders->table2 : nullptr);
    return planMerge(table1, table2, *lookups->work_, options.resolve);
}
