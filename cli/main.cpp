// SPDX-License-Identifier: GPL-3.0-or-later
// jumelix-cli: the scriptable front end. It loads, sorts, merges and saves tables exactly as the
// window does for the same choices, so a merge can run from a script or a scheduled job.
#include "cli/Arguments.h"
#include "cli/FieldChoice.h"
#include "cli/OutputPaths.h"
#include "cli/OutputSet.h"
#include "files/DelimitedReader.h"
#include "files/OutputEncoding.h"
#include "files/TableExport.h"
#include "load/TableCopy.h"
#include "load/TableLoad.h"
#include "merge/AcceptSuggestions.h"
#include "merge/CompareSlots.h"
#include "merge/MergePipeline.h"
#include "merge/MergePreview.h"
#include "merge/MergeRun.h"
#include "merge/MergeSummaryText.h"
#include "merge/ResultRows.h"
#include "merge/SuggestPairs.h"
#include "platform/Console.h"
#include "platform/FileIdentity.h"
#include "platform/JumelixError.h"
#include "platform/ProcessMemory.h"
#include "table/Cp1252.h"
#include "table/SortGridByColumn.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <system_error>

namespace {

/// No screen shows the tables here, so their column widths are never measured.
const TextMeasure kNoScreen;

/// A table whose first line holds no separator would come out as one column of whole lines: a
/// script could not tell, so the command ends as soon as the text is known to hold lines,
/// before any output is written (a text without any line fails as such).
class CommandLineFeedback : public LoadFeedback {
public:
    void showMessage(const std::string& message) override {
        if (message == kNoSeparatorMessage) {
            noSeparator_ = true;
            return;
        }
        tell(message);
    }
    void textSurveyed() override {
        if (noSeparator_) {
            throw JumelixError(std::string(kNoSeparatorMessage) +
                               " (la premi\u00e8re ligne ne contient ni \u00ab ; \u00bb, ni "
                               "\u00ab , \u00bb, ni \u00ab : \u00bb, ni tabulation)");
        }
    }

protected:
    virtual void tell(const std::string& message) = 0;

private:
    bool noSeparator_ = false;
};

class ConsoleFeedback final : public CommandLineFeedback {
    void tell(const std::string& message) override { std::cerr << message << '\n'; }
};

/// Keeps a load's messages until they can be printed in the order of the tables, each naming
/// the table it is about.
class HeldFeedback final : public CommandLineFeedback {
public:
    explicit HeldFeedback(std::string path) : path_(std::move(path)) {}
    std::vector<std::string> messages;

private:
    void tell(const std::string& message) override {
        messages.push_back("jumelix-cli: " + path_ + " : " + message);
    }
    std::string path_;
};

/// Phase durations of a merge on standard error, when JUMELIX_PHASES is set: where the time of
/// a large merge goes, read by the benchmarks.
class PhaseTimer {
public:
    PhaseTimer() : enabled_(std::getenv("JUMELIX_PHASES") != nullptr) {}
    void lap(const char* phase) {
        if (!enabled_) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        std::cerr << "phase " << phase << ' '
                  << std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count()
                  << " ms";
        // Resident memory at its peak so far and now, as the system counts them.
        if (const auto memory = CurrentProcessMemory()) {
            std::cerr << " VmHWM:" << memory->peakResidentKilobytes
                      << " kB VmRSS:" << memory->residentKilobytes << " kB";
        }
        std::cerr << '\n';
        last_ = now;
    }

private:
    bool enabled_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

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

/// A failure about one input file; its text names the file as an output's does.
class InputError : public JumelixError {
public:
    InputError(const std::string& path, const std::string& message)
        : JumelixError(path + " : " + message) {}
};

TableGrid loadTable(const std::string& path, const EntChoices& ent, bool addHeader,
                    TextEncoding encoding, LoadFeedback& feedback) {
    TableGrid grid;
    // A merge reads two files: a failure says which one.
    try {
        LoadTableFromFile(grid, path, feedback, entAnswer(ent), kNoScreen, encoding);
    } catch (const JumelixError& error) {
        throw InputError(path, error.what());
    } catch (const std::bad_alloc&) {
        throw InputError(path, JumelixError::tooLarge().what());
    }
    if (addHeader) {
        AddGenericHeader(grid, kNoScreen);
    }
    return grid;
}

/// Writes a table to its output ("-" or none: standard output) in the output encoding.
void writeTable(const TableGrid& grid, const std::optional<std::string>& path, bool tsv,
                OutputEncoding encoding) {
    WriteOutput(path.value_or("-"), [&](ByteSink& sink) {
        EncodingSink encoded(sink, encoding);
        if (tsv) {
            WriteGridAsClipboardText(grid, encoded);
        } else {
            WriteGridAsCsv(grid, encoded);
        }
    });
}

/// The pairs of rows accepted as merges, looked up by their rows.
class AcceptedPairs {
public:
    AcceptedPairs() = default;
    explicit AcceptedPairs(const std::vector<SuggestedPair>& pairs) {
        for (const SuggestedPair& pair : pairs) {
            rows_.emplace_back(pair.row1, pair.row2);
        }
        std::sort(rows_.begin(), rows_.end());
    }
    [[nodiscard]] bool has(const SuggestedPair& pair) const {
        return std::binary_search(rows_.begin(), rows_.end(), std::pair(pair.row1, pair.row2));
    }

private:
    std::vector<std::pair<int, int>> rows_;
};

/// Writes the suggested pairs scoring at least `listedFrom` as a table, a row at a time: score,
/// reason, each field's part in the score, both rows' numbers in the unmerged tables, the compared
/// fields of table 1 and of table 2, then whether the pair was accepted (so left the unmerged
/// tables).
void writeSuggestions(const std::vector<SuggestedPair>& suggestions, int listedFrom,
                      const AcceptedPairs& accepted, const CompareSlots& slots,
                      const TableGrid& unmerged1, const TableGrid& unmerged2, ByteSink& sink) {
    const std::vector<SlotInUse> columns = UsedSlots(slots.table1Fields, slots.table2Fields);
    CsvRowWriter out(sink, 7 + 2 * static_cast<int>(columns.size()));
    std::vector<std::string_view> row;
    for (const char* title : {"Score", "Raison",
                              "D\xE9tail", // Détail
                              "Ligne1", "Ligne2"}) {
        row.emplace_back(title);
    }
    for (const SlotInUse& used : columns) {
        row.push_back(unmerged1.cell(used.column1, 0));
    }
    for (const SlotInUse& used : columns) {
        row.push_back(unmerged2.cell(used.column2, 0));
    }
    // "Acceptée", in Windows-1252 as every cell.
    constexpr std::string_view kAcceptedTitle = "Accept\xE9"
                                                "e";
    row.push_back(kAcceptedTitle);
    out.write(row);
    DecimalText score;
    DecimalText row1;
    DecimalText row2;
    for (const SuggestedPair& pair : suggestions) {
        if (pair.score < listedFrom) {
            continue;
        }
        row.clear();
        row.push_back(score(pair.score));
        row.emplace_back(pair.reason);
        row.emplace_back(pair.detail);
        row.push_back(row1(pair.row1));
        row.push_back(row2(pair.row2));
        for (const SlotInUse& used : columns) {
            row.push_back(unmerged1.cell(used.column1, pair.row1));
        }
        for (const SlotInUse& used : columns) {
            row.push_back(unmerged2.cell(used.column2, pair.row2));
        }
        row.emplace_back(accepted.has(pair) ? "oui" : "non");
        out.write(row);
    }
    out.finish();
}

/// The suggestions for the exact merge's leftovers that the command needs: every one down to the
/// listed score, or down to the accepted score when that is lower.
SuggestOutcome suggestFor(const MergeCommand& merge, const CompareSlots& slots,
                          const std::vector<std::pair<int, int>>& alsoColumns,
                          const TableGrid& unmerged1, const TableGrid& unmerged2) {
    // Two threads: the same suggestions as on one, in about half the time.
    SuggestRequest request{slots.table1Fields, slots.table2Fields, kLowestListedScore,
                           kSuggestionsPerRow, 2};
    if (merge.acceptSuggestions) {
        request.minScore = std::min(kLowestListedScore, *merge.acceptSuggestions);
    }
    request.alsoCompare = merge.alsoCompare;
    request.alsoColumns = alsoColumns;
    return SuggestPairsExplained(unmerged1, unmerged2, request);
}

/// The summary's line saying what the suggestions compared besides the keys and how their
/// weights were had, in UTF-8.
std::string alsoComparedLine(const SuggestOutcome& outcome, const TableGrid& unmerged1,
                             const TableGrid& unmerged2) {
    const std::string fields =
        outcome.alsoCompared.empty()
            ? std::string("aucun")
            : Cp1252ToUtf8(SharedFieldsText(outcome.alsoCompared, unmerged1, unmerged2));
    return "aussi compar\u00e9s : " + fields + " ; " + LearningText(outcome.learning);
}

/// The suggestion file's content, when the command asks for one.
void addSuggestionsOutput(std::vector<OutputContent>& outputs, const MergeCommand& merge,
                          const CompareSlots& slots, const std::vector<SuggestedPair>& suggestions,
                          const TableGrid& unmerged1, const TableGrid& unmerged2) {
    if (!merge.suggestions) {
        return;
    }
    outputs.push_back({*merge.suggestions, [&](ByteSink& sink) {
                           EncodingSink encoded(sink, merge.outputEncoding);
                           writeSuggestions(suggestions, kLowestListedScore, AcceptedPairs(), slots,
                                            unmerged1, unmerged2, encoded);
                       }});
}

/// A sink that remembers whether the one behind it failed: a failure of a straight copy is then
/// told as the output's, not the input's.
class WatchedSink final : public ByteSink {
public:
    explicit WatchedSink(ByteSink& next) : next_(next) {}
    void write(std::string_view bytes) override {
        try {
            next_.write(bytes);
        } catch (...) {
            failed = true;
            throw;
        }
    }
    bool failed = false;

private:
    ByteSink& next_;
};

/// Carries a read failure out of a save under way, past the save's own reporting, which would
/// name the output.
struct InputFailedDuringCopy : std::exception {
    [[nodiscard]] const char* what() const noexcept override { return "lecture interrompue"; }
};

/// `show` without sort or header: the file goes straight to its output, line by line, in the
/// bytes a load and a save would give. Only to a named output other than the input: standard
/// output would show a partial table if the input failed midway, and an in-place save of the
/// input would read what it writes, whatever spelling names it.
bool canCopyStraight(const ShowCommand& show) {
    return !show.sortField && !show.addHeader && show.output && *show.output != "-" &&
           !LoadHooksApply(show.file) && !SameFile(show.file, *show.output);
}

void copyStraight(const ShowCommand& show, LoadFeedback& feedback) {
    // Opened first, and once: a name typed wrong costs nothing of an existing output.
    std::optional<OpenTableFile> file;
    try {
        file.emplace(show.file);
    } catch (const JumelixError& error) {
        throw InputError(show.file, error.what());
    }
    std::exception_ptr readFailure;
    try {
        WriteOutput(*show.output, [&](ByteSink& sink) {
            EncodingSink encoded(sink, show.outputEncoding);
            WatchedSink watched(encoded);
            try {
                CopyTableFile(std::move(*file), feedback, show.encoding,
                              show.tsv ? ExportForm::ClipboardText : ExportForm::Csv, watched);
            } catch (...) {
                if (watched.failed) {
                    throw;
                }
                readFailure = std::current_exception();
                throw InputFailedDuringCopy();
            }
        });
    } catch (const InputFailedDuringCopy&) {
        try {
            std::rethrow_exception(readFailure);
        } catch (const JumelixError& error) {
            throw InputError(show.file, error.what());
        } catch (const std::bad_alloc&) {
            throw InputError(show.file, JumelixError::tooLarge().what());
        }
    }
}

int runShow(const ShowCommand& show, const EntChoices& ent) {
    if (show.output) {
        CheckOutputPaths({*show.output});
    }
    ConsoleFeedback feedback;
    if (canCopyStraight(show)) {
        copyStraight(show, feedback);
        exitKeepingTables();
    }
    TableGrid grid = loadTable(show.file, ent, show.addHeader, show.encoding, feedback);
    if (show.sortField) {
        // A failure ends the command: the rows may go as they are copied.
        SortGridByColumn(grid, ResolveField(grid, *show.sortField, 1),
                         TableGrid::FormerRows::Dropped);
    }
    writeTable(grid, show.output, show.tsv, show.outputEncoding);
    exitKeepingTables();
}

/// What a merge command settles once its tables are loaded, kept for the reports.
struct MergeChoice {
    explicit MergeChoice(const MergeCommand& merge)
        : feedback1(merge.table1), feedback2(merge.table2) {}
    HeldFeedback feedback1;
    HeldFeedback feedback2;
    CompareSlots slots;
    std::vector<FieldItem> items1;
    std::vector<FieldItem> items2;
    std::vector<std::pair<int, int>> alsoColumns; // --also-compare's pairs, as columns
};

/// The pipeline's steps for a merge command: the loads' messages held until they can be
/// printed in the order of the tables, the slots and fields from the command's names, and the
/// phases timed.
MergeSteps mergeStepsOf(const MergeCommand& merge, const EntChoices& ent, MergeChoice& choice,
                        PhaseTimer& phases) {
    MergeSteps steps;
    steps.load1 = [&](TableGrid& table) {
        table = loadTable(merge.table1, ent, merge.addHeader1, merge.encoding1, choice.feedback1);
    };
    steps.load2 = [&](TableGrid& table) {
        table = loadTable(merge.table2, ent, merge.addHeader2, merge.encoding2, choice.feedback2);
    };
    // What a load in turn would have shown: table 1's messages and failure before table 2's.
    steps.loadsEnded = [&](const SideBySideFailures& failures) {
        for (const auto& [feedback, failure] :
             {std::pair{&choice.feedback1, failures.first}, {&choice.feedback2, failures.second}}) {
            for (const auto& message : feedback->messages) {
                std::cerr << message << '\n';
            }
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
    };
    steps.settle = [&](const TableGrid& table1, const TableGrid& table2) {
        CompareSlots& slots = choice.slots;
        for (size_t k = 0; k < merge.keys.size(); ++k) {
            const auto [column1, column2] = ResolveKeyPair(table1, table2, merge.keys[k]);
            // The k-th pair is slot k, as double-clicks in turn on the two tables give it.
            slots.names[k] = {std::string(table1.cell(column1, 0)),
                              std::string(table2.cell(column2, 0))};
            slots.table1Fields[k] = column1;
            slots.table2Fields[k] = column2;
        }
        for (const std::string& pair : merge.alsoPairs) {
            choice.alsoColumns.push_back(ResolveKeyPair(table1, table2, pair));
        }
        choice.items1 = TickedFieldItems(table1, merge.add1, 1);
        choice.items2 = TickedFieldItems(table2, merge.add2, 2);
        MergeSettings settings{slots.table1Fields, slots.table2Fields, choice.items1,
                               choice.items2,      merge.options,      ResolveAmbiguity()};
        if (merge.ambiguous == AmbiguityPolicy::First) {
            settings.resolve = [](int, std::span<const int> candidates,
                                  QuestionNumber) -> std::optional<int> {
                return candidates.front();
            };
        }
        return settings;
    };
    steps.phaseEnded = [&](const char* phase) { phases.lap(phase); };
    return steps;
}

/// The outputs of the three results the command names, each written by `write` in the output
/// encoding.
void addResultOutputs(std::vector<OutputContent>& saves, const MergeCommand& merge,
                      const ResultWriter& write) {
    for (const auto& [which, output] : {std::pair{MergeResult::Merged, merge.merged},
                                        {MergeResult::Unmerged1, merge.unmerged1},
                                        {MergeResult::Unmerged2, merge.unmerged2}}) {
        if (output) {
            const MergeResult result = which; // clang 14 cannot capture a structured binding
            saves.push_back({*output, [&merge, write, result](ByteSink& sink) {
                                 EncodingSink encoded(sink, merge.outputEncoding);
                                 write(result, encoded);
                             }});
        }
    }
}

/// The tables of a merge command: they live until the process ends, which frees them at once.
struct CommandTables {
    TableGrid table1;
    TableGrid table2;
    TableGrid merged;
    TableGrid unmerged1;
    TableGrid unmerged2;
    [[nodiscard]] MergeResults results() { return MergeResults{merged, unmerged1, unmerged2}; }
};

/// A merge whose results are only saved. Suggestions only listed change none of the results:
/// they need the two unmerged tables alone, laid out for them.
[[noreturn]] void mergeAndSave(const MergeCommand& merge, const MergeSteps& steps,
                               const MergeChoice& choice, PhaseTimer& phases) {
    const CompareSlots& slots = choice.slots;
    CommandTables tables;
    std::vector<SuggestedPair> suggestions;
    std::string alsoCompared;
    std::function<void(const TableGrid&, const TableGrid&)> leftovers;
    if (merge.suggestions) {
        leftovers = [&](const TableGrid& left1, const TableGrid& left2) {
            SuggestOutcome outcome = suggestFor(merge, slots, choice.alsoColumns, left1, left2);
            alsoCompared = alsoComparedLine(outcome, left1, left2);
            suggestions = std::move(outcome.pairs);
            phases.lap("suggestions");
        };
    }
    const MergeSummary summary =
        MergeAndSave(tables.table1, tables.table2, steps, tables.unmerged1, tables.unmerged2,
                     leftovers, [&](const ResultWriter& write) {
                         std::vector<OutputContent> saves;
                         addSuggestionsOutput(saves, merge, slots, suggestions, tables.unmerged1,
                                              tables.unmerged2);
                         addResultOutputs(saves, merge, write);
                         WriteOutputs(saves);
                     });
    std::cerr << MergeSummaryText(summary) << '\n';
    if (merge.suggestions) {
        std::cerr << alsoCompared << '\n';
    }
    exitKeepingTables();
}

/// A merge with suggestions accepted, or listed from every field of the leftover rows: accepted
/// ones join the results as merges by hand, so the results are laid out whole; the exact merge's
/// own rows stay.
[[noreturn]] void mergeAndAccept(const MergeCommand& merge, const MergeSteps& steps,
                                 const MergeChoice& choice, PhaseTimer& phases) {
    const CompareSlots& slots = choice.slots;
    CommandTables tables;
    const MergeSummary summary =
        MergeAndLayOut(tables.table1, tables.table2, steps, tables.results());
    TableGrid& merged = tables.merged;
    TableGrid& unmerged1 = tables.unmerged1;
    TableGrid& unmerged2 = tables.unmerged2;
    SuggestOutcome outcome = suggestFor(merge, slots, choice.alsoColumns, unmerged1, unmerged2);
    const std::string alsoCompared = alsoComparedLine(outcome, unmerged1, unmerged2);
    std::vector<SuggestedPair> suggestions = std::move(outcome.pairs);
    // A suggestion file lists every suggestion, accepted or not: they are kept for it.
    const std::vector<SuggestedPair> chosen =
        !merge.acceptSuggestions ? std::vector<SuggestedPair>()
        : merge.suggestions      ? ChooseOneToOne(suggestions, *merge.acceptSuggestions)
                                 : ChooseOneToOne(std::move(suggestions), *merge.acceptSuggestions);
    // The suggestion file numbers the rows of the unmerged tables before any pair leaves them:
    // it is made now and written with the results.
    std::string suggestionFile;
    if (merge.suggestions) {
        TextSink kept(suggestionFile);
        EncodingSink encoded(kept, merge.outputEncoding);
        writeSuggestions(suggestions, kLowestListedScore, AcceptedPairs(chosen), slots, unmerged1,
                         unmerged2, encoded);
    }
    std::vector<OutputContent> saves;
    if (merge.suggestions) {
        saves.push_back({*merge.suggestions, [&](ByteSink& sink) { sink.write(suggestionFile); }});
    }
    const int accepted =
        MergeSuggestedPairs(merged, unmerged1, unmerged2, chosen, choice.items1, choice.items2);
    phases.lap("suggestions");
    addResultOutputs(saves, merge, [&](MergeResult which, ByteSink& sink) {
        const TableGrid& result = which == MergeResult::Merged      ? merged
                                  : which == MergeResult::Unmerged1 ? unmerged1
                                                                    : unmerged2;
        WriteGridAsCsv(result, sink);
    });
    WriteOutputs(saves);
    phases.lap("write");
    std::cerr << MergeSummaryText(summary) << '\n';
    std::cerr << alsoCompared << '\n';
    if (!merge.acceptSuggestions) {
        exitKeepingTables();
    }
    std::cerr << "suggestions accept\u00e9es : " << accepted << '\n';
    // The rows the results hold once the accepted pairs have left the unmerged tables.
    std::cerr << "apr\u00e8s les suggestions accept\u00e9es, "
              << MergeSummaryText(
                     CountResultRows(merged, unmerged1, unmerged2, summary.ambiguousRows))
              << '\n';
    exitKeepingTables();
}

/// A dry run: the counts the exact merge would give, on standard output, with nothing written.
/// The tables are read as the merge reads them, each sorted by its slot-1 field, and every
/// question is answered as the merge answers it.
[[noreturn]] void previewMerge(const MergeSteps& steps, PhaseTimer& phases) {
    CommandTables tables;
    const SideBySideFailures failures =
        RunSideBySide([&] { steps.load1(tables.table1); }, [&] { steps.load2(tables.table2); });
    steps.loadsEnded(failures);
    failures.rethrow();
    phases.lap("read");
    const MergeSettings settings = steps.settle(tables.table1, tables.table2);
    const std::atomic<bool> never{false};
    const auto counts =
        PreviewMerge(tables.table1, tables.table2, settings, never, PreviewReading::SortedBySlot1);
    phases.lap("preview");
    // Never cancelled, the preview always counts.
    std::cout << MergePreviewText(counts.value()) << '\n';
    exitKeepingTables();
}

int runMergeCommand(const MergeCommand& merge, const EntChoices& ent) {
    std::vector<std::string> outputs;
    for (const auto& output : {merge.merged, merge.unmerged1, merge.unmerged2, merge.suggestions}) {
        if (output) {
            outputs.push_back(*output);
        }
    }
    // A dry run writes nothing, yet refuses the outputs a merge would refuse as a usage error.
    CheckOutputPaths(outputs, {merge.table1, merge.table2},
                     merge.dryRun ? OutputCheck::NamesOnly : OutputCheck::Whole);
    PhaseTimer phases;
    MergeChoice choice(merge);
    const MergeSteps steps = mergeStepsOf(merge, ent, choice, phases);
    if (merge.dryRun) {
        previewMerge(steps, phases);
    }
    // The fields the suggestions compare besides the keys are read from the whole leftover rows,
    // which only the laid-out run keeps.
    if (merge.acceptSuggestions || (merge.suggestions && merge.alsoCompare != AlsoCompare::None)) {
        mergeAndAccept(merge, steps, choice, phases);
    }
    mergeAndSave(merge, steps, choice, phases);
}

} // namespace

int main(int argc, char** argv) {
    // The user's locale decides the sort order, as in the window.
    std::setlocale(LC_ALL, "");
    PrepareStandardStreams();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> given = ArgumentsInUtf8(argc, argv);
    const std::vector<std::string> args(given.begin() + (given.empty() ? 0 : 1), given.end());
    try {
        if (args.size() == 1 && args[0] == "--version") {
            std::cout << "jumelix-cli " << JUMELIX_VERSION << "\n"
                      << "Logiciel libre sous licence GNU GPL version 3 ou ult\u00e9rieure "
                         "(GPL-3.0-or-later) : vous pouvez le redistribuer et le modifier.\n"
                         "Il est fourni sans aucune garantie.\n";
            return 0;
        }
        const Command command = ParseArguments(args);
        if (command.help) {
            std::cout << kUsage;
            return 0;
        }
        if (command.show) {
            return runShow(*command.show, command.ent);
        }
        return runMergeCommand(*command.merge, command.ent);
    } catch (const UsageError& error) {
        std::cerr << "jumelix-cli: " << error.what() << '\n' << kUsage;
        return 2;
    } catch (const std::bad_alloc&) {
        // Out of memory anywhere in the command: the same French message as a table too large.
        std::cerr << "jumelix-cli: " << WithFinalFullStop(JumelixError::tooLarge().what()) << '\n';
        return 1;
    } catch (const std::length_error&) {
        std::cerr << "jumelix-cli: " << WithFinalFullStop(JumelixError::tooLarge().what()) << '\n';
        return 1;
    } catch (const std::exception& error) {
        // Every failure alike, a file's naming it: the message, with its final full stop.
        std::cerr << "jumelix-cli: " << WithFinalFullStop(error.what()) << '\n';
        return 1;
    }
}
