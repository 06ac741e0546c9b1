// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of the core commands on generated tables: reading, saving, comparison keys, the
// sort, the merge run, the suggestions on names crafted against a hash and on ordinary names, and
// the ENT filter passes (the last at three sizes, to show it linear).
#include "bench/BenchData.h"
#include "bench/CraftedKeys.h"

#include "ent/EntFilter.h"
#include "files/DelimitedReader.h"
#include "files/TableExport.h"
#include "merge/ComparisonKey.h"
#include "merge/MergePreview.h"
#include "merge/MergeRun.h"
#include "merge/SuggestPairs.h"
#include "table/Cp1252.h"
#include "table/SortGridByColumn.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

int byteWidth(std::string_view text) {
    return static_cast<int>(text.size());
}

/// Generated once per size and kept for every benchmark that needs it.
const MergeTablesText& mergeTables(size_t rows) {
    static std::map<size_t, MergeTablesText> cache;
    auto found = cache.find(rows);
    if (found == cache.end()) {
        found = cache.emplace(rows, GenerateMergeTables(rows, kBenchSeed)).first;
    }
    return found->second;
}

const std::string& entExport(size_t rows) {
    static std::map<size_t, std::string> cache;
    auto found = cache.find(rows);
    if (found == cache.end()) {
        found = cache.emplace(rows, GenerateEntExport(rows, kBenchSeed)).first;
    }
    return found->second;
}

TableGrid readGrid(std::string_view bytes) {
    TableGrid grid;
    LoadFeedback quiet;
    LoadDelimitedBytes(grid, bytes, quiet, byteWidth);
    return grid;
}

/// Table 1 or 2 of the generated pair, read and sorted by its name column as choosing slot 1
/// does.
const TableGrid& sortedTable(size_t rows, int table) {
    static std::map<std::pair<size_t, int>, TableGrid> cache;
    auto found = cache.find({rows, table});
    if (found == cache.end()) {
        const MergeTablesText& text = mergeTables(rows);
        TableGrid grid = readGrid(table == 1 ? text.table1 : text.table2);
        SortGridByColumn(grid, 1);
        found = cache.emplace(std::pair{rows, table}, std::move(grid)).first;
    }
    return found->second;
}

void setPerRowCounters(benchmark::State& state, size_t rows) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rows));
    state.counters["per_row"] = benchmark::Counter(static_cast<double>(rows),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_ReadDelimited(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const std::string& bytes = mergeTables(rows).table1;
    for (auto _ : state) {
        TableGrid grid = readGrid(bytes);
        benchmark::DoNotOptimize(grid.rowCount());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
    setPerRowCounters(state, rows);
}
BENCHMARK(BM_ReadDelimited)->Arg(200000)->Unit(benchmark::kMillisecond);

/// The generated table with its spaces written as curly apostrophes and its slashes as en
/// dashes: in UTF-8, characters outside Latin-1 in every field, each one a three-byte sequence
/// that leaves the decoder's plain path.
std::string typographic(std::string text) {
    for (char& byte : text) {
        if (byte == ' ') {
            byte = '\x92'; // right single quotation mark
        } else if (byte == '/') {
            byte = '\x96'; // en dash
        }
    }
    return text;
}

/// The same table read from its Windows-1252 bytes and from its UTF-8 form, in one run: what
/// detecting and decoding UTF-8 costs.
void readInEncoding(benchmark::State& state, bool utf8, bool curly) {
    const size_t rows = static_cast<size_t>(state.range(0));
    static std::map<std::pair<size_t, bool>, std::pair<std::string, std::string>> cache;
    auto found = cache.find({rows, curly});
    if (found == cache.end()) {
        std::string cp1252 =
            curly ? typographic(mergeTables(rows).table1) : mergeTables(rows).table1;
        std::string asUtf8 = Cp1252ToUtf8(cp1252);
        found =
            cache.emplace(std::pair{rows, curly}, std::pair{std::move(cp1252), std::move(asUtf8)})
                .first;
    }
    const std::string& bytes = utf8 ? found->second.second : found->second.first;
    for (auto _ : state) {
        TableGrid grid = readGrid(bytes);
        benchmark::DoNotOptimize(grid.rowCount());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
    setPerRowCounters(state, rows);
}
void BM_ReadWindows1252(benchmark::State& state) {
    readInEncoding(state, false, false);
}
void BM_ReadUtf8(benchmark::State& state) {
    readInEncoding(state, true, false);
}
BENCHMARK(BM_ReadWindows1252)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf8)->Arg(1000000)->Unit(benchmark::kMillisecond);

/// A text full of curly apostrophes and dashes, beside its Windows-1252 twin.
void BM_ReadWindows1252Typographic(benchmark::State& state) {
    readInEncoding(state, false, true);
}
void BM_ReadUtf8Typographic(benchmark::State& state) {
    readInEncoding(state, true, true);
}
BENCHMARK(BM_ReadWindows1252Typographic)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf8Typographic)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FormatGridAsCsv(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const TableGrid grid = readGrid(mergeTables(rows).table1);
    size_t written = 0;
    for (auto _ : state) {
        const std::string text = FormatGridAsCsv(grid);
        written = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(written));
    setPerRowCounters(state, rows);
}
BENCHMARK(BM_FormatGridAsCsv)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_SaveGridAsCsv(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const std::string& bytes = mergeTables(rows).table1;
    const TableGrid grid = readGrid(bytes);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("jumelix-bench-save-" + std::to_string(getpid()) + ".csv"))
                                 .string();
    for (auto _ : state) {
        SaveGridAsCsv(grid, path);
    }
    std::error_code ignored;
    const auto written = std::filesystem::file_size(path, ignored);
    std::filesystem::remove(path, ignored);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(written));
    setPerRowCounters(state, rows);
}
BENCHMARK(BM_SaveGridAsCsv)->Arg(200000)->Unit(benchmark::kMillisecond);

/// Keys of the table-2 names (every spelling variant), Nom in slot 1 and Prénom in slot 2.
void BM_ComparisonKey(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const TableGrid grid = readGrid(mergeTables(rows).table2);
    const KeyOptions defaults;
    size_t bytes = 0;
    for (int r = 1; r < grid.rowCount(); ++r) {
        bytes += grid.cell(1, r).size() + grid.cell(2, r).size();
    }
    for (auto _ : state) {
        for (int r = 1; r < grid.rowCount(); ++r) {
            std::string nom = BuildComparisonKey(grid.cell(1, r), 1, defaults);
            std::string prenom = BuildComparisonKey(grid.cell(2, r), 2, defaults);
            benchmark::DoNotOptimize(nom.data());
            benchmark::DoNotOptimize(prenom.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(2 * (grid.rowCount() - 1)));
}
BENCHMARK(BM_ComparisonKey)->Arg(200000)->Unit(benchmark::kMillisecond);

/// Sorting by Nom, as the first compared field does; collation follows the environment's
/// locale (run with LC_ALL=fr_FR.UTF-8 for a French user).
void BM_SortGridByColumn(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const TableGrid read = readGrid(mergeTables(rows).table1);
    for (auto _ : state) {
        state.PauseTiming();
        TableGrid grid = read;
        state.ResumeTiming();
        SortGridByColumn(grid, 1);
        benchmark::DoNotOptimize(grid.cell(1, 1).data());
        state.PauseTiming();
        grid = TableGrid();
        state.ResumeTiming();
    }
    setPerRowCounters(state, rows);
}
BENCHMARK(BM_SortGridByColumn)->Arg(200000)->Unit(benchmark::kMillisecond);

/// The merge on Nom + Prénom with the default options, every field ticked, ambiguous rows left
/// unmerged.
MergeSettings namesMerge(const TableGrid& table1, const TableGrid& table2) {
    auto tickedItems = [](const TableGrid& grid) {
        std::vector<FieldItem> items;
        for (int c = 1; c < grid.colCount(); ++c) {
            items.push_back({std::string(grid.cell(c, 0)), true});
        }
        return items;
    };
    return MergeSettings{SlotColumns{1, 2, 0, 0},
                         SlotColumns{1, 2, 0, 0},
                         tickedItems(table1),
                         tickedItems(table2),
                         KeyOptions{},
                         ResolveAmbiguity()};
}

/// That merge, both tables already sorted by their slot-1 field: the window's start button.
void BM_RunMerge(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const TableGrid& table1 = sortedTable(rows, 1);
    const TableGrid& table2 = sortedTable(rows, 2);
    const MergeSettings settings = namesMerge(table1, table2);
    const MergeInputs inputs{
        table1,          table2,          settings.table1Fields, settings.table2Fields,
        settings.items1, settings.items2, settings.options};
    MergeSummary summary;
    for (auto _ : state) {
        TableGrid merged;
        TableGrid unmerged1;
        TableGrid unmerged2;
        summary = RunMerge(inputs, MergeResults{merged, unmerged1, unmerged2}, ResolveAmbiguity(),
                           byteWidth);
        benchmark::DoNotOptimize(merged.rowCount());
        state.PauseTiming();
        merged = TableGrid();
        unmerged1 = TableGrid();
        unmerged2 = TableGrid();
        state.ResumeTiming();
    }
    setPerRowCounters(state, 2 * rows);
    state.counters["merged"] = summary.mergedRows;
    state.counters["ambiguous"] = summary.ambiguousRows;
}
BENCHMARK(BM_RunMerge)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

/// The preview of a merge of the two sorted tables of state.range(0) rows with these settings,
/// each iteration on both; its counts reported.
void previewSortedTables(benchmark::State& state,
                         const std::function<void(MergeSettings&)>& adjust) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const TableGrid& table1 = sortedTable(rows, 1);
    const TableGrid& table2 = sortedTable(rows, 2);
    MergeSettings settings = namesMerge(table1, table2);
    adjust(settings);
    const std::atomic<bool> running{false};
    std::optional<MergePreviewCounts> counts;
    for (auto _ : state) {
        counts = PreviewMerge(table1, table2, settings, running);
        benchmark::DoNotOptimize(counts);
    }
    setPerRowCounters(state, 2 * rows);
    state.counters["merged"] = counts ? counts->mergedRows : -1;
    state.counters["ambiguous"] = counts ? counts->questions : -1;
    state.counters["doubled"] = counts ? counts->doubledKeys1 : -1;
}

/// The preview of the same merge on the same tables: the counts the start button would give,
/// without laying any result out. Its peer is BM_RunMerge at the same size.
void BM_PreviewMerge(benchmark::State& state) {
    previewSortedTables(state, [](MergeSettings&) {});
}
BENCHMARK(BM_PreviewMerge)
    ->Arg(200000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime(); // it counts on two threads: only the wall time compares

/// The same preview with every question answered by its first candidate, as the command line
/// can answer: the questions are then put as the merge puts them.
void BM_PreviewMergeAnswered(benchmark::State& state) {
    previewSortedTables(state, [](MergeSettings& settings) {
        settings.resolve = [](int, std::span<const int> candidates,
                              QuestionNumber) -> std::optional<int> { return candidates.front(); };
    });
}
BENCHMARK(BM_PreviewMergeAnswered)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The names of the two generated tables, read once per size and kind.
const std::pair<TableGrid, TableGrid>& peopleGrids(size_t rows, bool crafted) {
    static std::map<std::pair<size_t, bool>, std::pair<TableGrid, TableGrid>> cache;
    auto found = cache.find({rows, crafted});
    if (found == cache.end()) {
        const PeopleTablesText text = GeneratePeopleTables(rows, crafted, kBenchSeed);
        found = cache
                    .emplace(std::pair{rows, crafted},
                             std::pair{readGrid(text.table1), readGrid(text.table2)})
                    .first;
    }
    return found->second;
}

/// The share of a table's rows that the suggestions' former unseeded row hash put into the
/// first 1,024 slots: about 1,024 / slots for ordinary names, all of them for crafted ones.
double shareInCorner(const TableGrid& grid) {
    uint64_t slots = 16;
    while (slots < 2 * static_cast<uint64_t>(grid.rowCount() - 1)) {
        slots *= 2;
    }
    int inCorner = 0;
    for (int r = 1; r < grid.rowCount(); ++r) {
        inCorner += (UnseededRowHash({grid.cell(1, r), grid.cell(2, r)}) & (slots - 1)) < 1024;
    }
    return static_cast<double>(inCorner) / std::max(1, grid.rowCount() - 1);
}

/// The suggestions on Nom + Prénom, on one thread, for every row of two tables of people: names
/// crafted against the unseeded hash the rows were once numbered by (crafted:1) must take about
/// as long as the names as they are (crafted:0).
void BM_SuggestPairs(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const auto& [table1, table2] = peopleGrids(rows, state.range(1) != 0);
    const SuggestRequest request{
        {1, 2, 0, 0}, {1, 2, 0, 0}, kLowestListedScore, kSuggestionsPerRow, 1};
    size_t suggested = 0;
    for (auto _ : state) {
        const std::vector<SuggestedPair> pairs = SuggestPairs(table1, table2, request);
        suggested = pairs.size();
        benchmark::DoNotOptimize(pairs.data());
    }
    setPerRowCounters(state, 2 * rows);
    state.counters["suggested"] = static_cast<double>(suggested);
    state.counters["in_corner"] = shareInCorner(table1);
}
BENCHMARK(BM_SuggestPairs)
    ->ArgNames({"rows", "crafted"})
    ->Args({80000, 0})
    ->Args({80000, 1})
    ->Args({160000, 0})
    ->Args({160000, 1})
    ->Unit(benchmark::kMillisecond);

/// Reading an ENT export: the yardstick the filter passes must stay under.
void BM_ReadEntExport(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const std::string& bytes = entExport(rows);
    for (auto _ : state) {
        TableGrid grid = readGrid(bytes);
        benchmark::DoNotOptimize(grid.rowCount());
        state.PauseTiming();
        grid = TableGrid();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
    setPerRowCounters(state, rows);
    state.SetComplexityN(static_cast<int64_t>(rows));
}
BENCHMARK(BM_ReadEntExport)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

/// Every pass on: tutors linked to their pupils, accounts already used, repeated UIDs removed.
void BM_FilterEntTable(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const TableGrid read = readGrid(entExport(rows));
    const EntFilterSettings everyPass{EntProfile::Tutors, true, EntConnection::AlreadyConnected,
                                      true};
    LoadFeedback quiet;
    int kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TableGrid grid = read;
        state.ResumeTiming();
        FilterEntTable(grid, everyPass, quiet);
        kept = grid.rowCount() - 1;
        state.PauseTiming();
        grid = TableGrid();
        state.ResumeTiming();
    }
    setPerRowCounters(state, rows);
    state.counters["kept"] = kept;
    state.SetComplexityN(static_cast<int64_t>(rows));
}
BENCHMARK(BM_FilterEntTable)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
