// jumelix-cli: the scriptable front end. It loads, sorts, merges and saves tables exactly as the
// window does for the same choices, so a merge can run from a script or a scheduled job.
#include "cli/Arguments.h"
#include "files/DelimitedReader.h"
#include "files/OutputEncoding.h"
#include "files/TableExport.h"
#include "load/TableLoad.h"
#include "merge/CompareSlots.h"
#include "merge/MergeRun.h"
#include "table/Cp1252.h"
#include "table/JumelixError.h"
#include "table/SortGridByColumn.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <thread>

namespace {

/// No screen shows the tables here, so their column widths are never measured.
const TextMeasure kNoScreen;

class ConsoleFeedback final : public LoadFeedback {
public:
    void showMessage(const std::string& message) override { std::cerr << message << '\n'; }
};

/// Keeps a load's messages until they can be printed in the order of the tables.
class HeldFeedback final : public LoadFeedback {
public:
    void showMessage(const std::string& message) override { messages.push_back(message); }
    std::vector<std::string> messages;
};

/// The two tables of a merge are independent until they meet: each is loaded (and sorted) on a
/// core of its own. Messages and failures come out as if table 1 had been done first.
template <typename Work1, typename Work2> void runSideBySide(Work1&& work1, Work2&& work2) {
    std::exception_ptr failure2;
    std::thread second([&] {
        try {
            work2();
        } catch (...) {
            failure2 = std::current_exception();
        }
    });
    std::exception_ptr failure1;
    try {
        work1();
    } catch (...) {
        failure1 = std::current_exception();
    }
    second.join();
    if (failure1) {
        std::rethrow_exception(failure1);
    }
    if (failure2) {
        std::rethrow_exception(failure2);
    }
}

/// Ends the process once the results are written: the tables die with it, and freeing a
/// million rows one by one would only delay the end of a script.
[[noreturn]] void exitKeepingTables() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

AskEntSettings entAnswer(const EntChoices& ent) {
    return [ent]() -> std::optional<EntFilterSettings> {
        if (ent.cancel) {
            return std::nullopt;
        }
        return ent.settings;
    };
}

TableGrid loadTable(const std::string& path, const EntChoices& ent, bool addHeader,
                    TextEncoding encoding, LoadFeedback& feedback) {
    TableGrid grid;
    LoadTableFromFile(grid, path, feedback, entAnswer(ent), kNoScreen, encoding);
    if (addHeader) {
        AddGenericHeader(grid, kNoScreen);
    }
    return grid;
}

/// The column a field name designates: its header text (typed in UTF-8), else #N.
int resolveField(const TableGrid& grid, const std::string& name, int table) {
    if (const auto bytes = Utf8ToCp1252(name)) {
        for (int c = 1; c < grid.colCount(); ++c) {
            if (grid.cell(c, 0) == *bytes) {
                return c;
            }
        }
    }
    if (name.size() > 1 && name[0] == '#') {
        int column = 0;
        const auto [end, error] =
            std::from_chars(name.data() + 1, name.data() + name.size(), column);
        if (error == std::errc() && end == name.data() + name.size() && column >= 1) {
            return column;
        }
    }
    throw UsageError("champ inconnu dans la table " + std::to_string(table) + " : " + name);
}

std::vector<FieldItem> fieldItems(const TableGrid& grid,
                                  const std::optional<std::vector<std::string>>& ticked,
                                  int table) {
    std::vector<FieldItem> items;
    for (auto& name : FieldNames(grid)) {
        items.push_back({std::move(name), !ticked.has_value()});
    }
    if (ticked) {
        for (const auto& name : *ticked) {
            const int column = resolveField(grid, name, table);
            if (column - 1 < static_cast<int>(items.size())) {
                items[static_cast<size_t>(column - 1)].ticked = true;
            }
        }
    }
    return items;
}

/// Saves a table at path with its text in the output encoding; the table's own bytes are saved
/// without a copy.
void saveTable(const TableGrid& grid, const std::string& path, OutputEncoding encoding) {
    if (encoding == OutputEncoding::Windows1252) {
        SaveGridAsCsv(grid, path);
    } else {
        SaveGridAsCsv(EncodeGridText(grid, encoding), path);
    }
}

void writeTable(const TableGrid& grid, const std::optional<std::string>& path, bool tsv,
                OutputEncoding encoding) {
    if (path) {
        saveTable(grid, *path, encoding);
        return;
    }
    TableGrid encoded;
    const TableGrid* out = &grid;
    if (encoding != OutputEncoding::Windows1252) {
        encoded = EncodeGridText(grid, encoding);
        out = &encoded;
    }
    if (tsv) {
        WriteGridAsClipboardText(*out, 1);
    } else {
        WriteGridAsCsv(*out, 1);
    }
}

int runShow(const ShowCommand& show, const EntChoices& ent) {
    ConsoleFeedback feedback;
    TableGrid grid = loadTable(show.file, ent, show.addHeader, show.encoding, feedback);
    if (show.sortField) {
        SortGridByColumn(grid, resolveField(grid, *show.sortField, 1));
    }
    if (show.output && show.tsv) {
        // The clipboard form into a file: written as is, without the safe-replace dance.
        const std::string text = EncodeTableText(FormatGridForClipboard(grid), show.outputEncoding);
        FILE* file = std::fopen(show.output->c_str(), "wb");
        if (file == nullptr) {
            throw JumelixError::fromOpenErrno(errno, *show.output);
        }
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        const int cause = errno;
        if (std::fclose(file) != 0 || !written) {
            throw JumelixError::fromErrno(written ? errno : cause);
        }
        return 0;
    }
    writeTable(grid, show.output, show.tsv, show.outputEncoding);
    exitKeepingTables();
}

int runMerge(const MergeCommand& merge, const EntChoices& ent) {
    TableGrid table1;
    TableGrid table2;
    HeldFeedback feedback1;
    HeldFeedback feedback2;
    std::exception_ptr failure1;
    std::exception_ptr failure2;
    runSideBySide(
        [&] {
            try {
                table1 = loadTable(merge.table1, ent, merge.addHeader1, merge.encoding1, feedback1);
            } catch (...) {
                failure1 = std::current_exception();
            }
        },
        [&] {
            try {
                table2 = loadTable(merge.table2, ent, merge.addHeader2, merge.encoding2, feedback2);
            } catch (...) {
                failure2 = std::current_exception();
            }
        });
    // What a load in turn would have shown: table 1's messages and failure before table 2's.
    for (const auto& [feedback, failure] :
         {std::pair{&feedback1, failure1}, {&feedback2, failure2}}) {
        for (const auto& message : feedback->messages) {
            std::cerr << message << '\n';
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    CompareSlots slots;
    for (size_t k = 0; k < merge.keys.size(); ++k) {
        const int column1 = resolveField(table1, merge.keys[k].field1, 1);
        const int column2 = resolveField(table2, merge.keys[k].field2, 2);
        // The k-th pair is slot k, as double-clicks in turn on the two tables give it.
        slots.names[k] = {std::string(table1.cell(column1, 0)),
                          std::string(table2.cell(column2, 0))};
        slots.table1Fields[k] = column1;
        slots.table2Fields[k] = column2;
    }
    // The first pair sorts each table by its field, as the first double-clicks do.
    runSideBySide([&] { SortGridByColumn(table1, slots.table1Fields[0]); },
                  [&] { SortGridByColumn(table2, slots.table2Fields[0]); });

    MergeInputs inputs{table1,
                       table2,
                       slots.table1Fields,
                       slots.table2Fields,
                       fieldItems(table1, merge.add1, 1),
                       fieldItems(table2, merge.add2, 2),
                       merge.options};
    TableGrid merged;
    TableGrid unmerged1;
    TableGrid unmerged2;
    ResolveAmbiguity resolve;
    if (merge.ambiguous == AmbiguityPolicy::First) {
        resolve = [](int, std::span<const int> candidates) -> std::optional<int> {
            return candidates.front();
        };
    }
    const MergeSummary summary = RunMergeConsumingTables(
        table1, table2, inputs, MergeResults{merged, unmerged1, unmerged2}, resolve, kNoScreen);
    if (merge.merged) {
        saveTable(merged, *merge.merged, merge.outputEncoding);
    }
    if (merge.unmerged1) {
        saveTable(unmerged1, *merge.unmerged1, merge.outputEncoding);
    }
    if (merge.unmerged2) {
        saveTable(unmerged2, *merge.unmerged2, merge.outputEncoding);
    }
    std::cerr << "fusionn\u00e9es : " << summary.mergedRows
              << ", non fusionn\u00e9es table 1 : " << summary.unmergedRows1
              << ", non fusionn\u00e9es table 2 : " << summary.unmergedRows2
              << ", ambigu\u00ebs : " << summary.ambiguousRows << '\n';
    exitKeepingTables();
}

} // namespace

int main(int argc, char** argv) {
    // The user's locale decides the sort order, as in the window.
    std::setlocale(LC_ALL, "");
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const Command command = ParseArguments(args);
        if (command.help) {
            std::cout << kUsage;
            return 0;
        }
        if (command.show) {
            return runShow(*command.show, command.ent);
        }
        return runMerge(*command.merge, command.ent);
    } catch (const UsageError& error) {
        std::cerr << "jumelix-cli : " << error.what() << '\n' << kUsage;
        return 2;
    } catch (const JumelixError& error) {
        std::cerr << WithFinalFullStop(error.what()) << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << WithFinalFullStop(error.what()) << '\n';
        return 1;
    }
}
