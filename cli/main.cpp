// SPDX-License-Identifier: GPL-3.0-or-later
// jumelix-cli: the scriptable front end. It loads, sorts, merges and saves tables exactly as the
// window does for the same choices, so a merge can run from a script or a scheduled job.
#include "cli/Arguments.h"
#include "cli/FieldChoice.h"
#include "cli/OutputPaths.h"
#include "cli/OutputSet.h"
#include "files/ByteSource.h"
#include "files/DelimitedReader.h"
#include "files/OutputEncoding.h"
#include "files/TableExport.h"
#include "files/TextDecoding.h"
#include "files/Workbook.h"
#include "files/XlsxWriter.h"
#include "load/TableCopy.h"
#include "load/TableLoad.h"
#include "merge/AcceptSuggestions.h"
#include "merge/CompareSlots.h"
#include "merge/DecisionsFile.h"
#include "merge/DecisionsReplay.h"
#include "merge/MergePipeline.h"
#include "merge/MergePreview.h"
#include "merge/MergeRun.h"
#include "merge/MergeSummaryText.h"
#include "merge/ResultRows.h"
#include "merge/SuggestPairs.h"
#include "platform/Console.h"
#include "platform/FileIdentity.h"
#include "platform/JumelixError.h"
#include "platform/OpenFile.h"
#include "platform/ProcessMemory.h"
#include "table/Cp1252.h"
#include "table/SortGridByColumn.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <tuple>

namespace {

/// No screen shows the tables here, so their column widths are never measured.
const TextMeasure kNoScreen;
/// A workbook's columns are sized as a spreadsheet's font shows text: about 7 pixels a byte.
const TextMeasure kWorkbookWidths = [](std::string_view text) {
    return static_cast<int>(text.size()) * 7;
};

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
                    TextEncoding encoding, const std::string& sheet, LoadFeedback& feedback) {
    TableGrid grid;
    // A merge reads two files: a failure says which one.
    try {
        LoadTableFromFile(grid, path, feedback, entAnswer(ent), kNoScreen, encoding,
                          SheetRequest{SheetChoiceFromText(sheet)});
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

/// Writes a table to its output ("-" or none: standard output) in the output encoding, or as a
/// workbook when the output's name ends in .xlsx.
void writeTable(const TableGrid& grid, const std::optional<std::string>& path, bool tsv,
                OutputEncoding encoding) {
    if (path && IsXlsxPath(*path)) {
        WriteOutput(*path, [&](ByteSink& sink) { WriteGridAsXlsx(grid, sink, kWorkbookWidths); });
        return;
    }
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

/// Whether the file is read as text (a workbook is laid out as a table first); a file that
/// cannot be opened counts as text, its failure told by the copy.
bool isText(const std::string& path) {
    try {
        return TableFileTypeAt(path) == TableFileType::Text;
    } catch (const JumelixError&) {
        return true;
    }
}

/// `show` without sort or header: the file goes straight to its output, line by line, in the
/// bytes a load and a save would give. Only to a named output other than the input: standard
/// output would show a partial table if the input failed midway, and an in-place save of the
/// input would read what it writes, whatever spelling names it.
bool canCopyStraight(const ShowCommand& show) {
    return !show.sortField && !show.addHeader && show.output && *show.output != "-" &&
           !IsXlsxPath(*show.output) && !LoadHooksApply(show.file) &&
           !SameFile(show.file, *show.output) && isText(show.file);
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
    TableGrid grid = loadTable(show.file, ent, show.addHeader, show.encoding, show.sheet, feedback);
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
    /// Data rows of each table as loaded.
    int rows1 = 0;
    int rows2 = 0;
};

/// The pipeline's steps for a merge command: the loads' messages held until they can be
/// printed in the order of the tables, the slots and fields from the command's names, and the
/// phases timed.
MergeSteps mergeStepsOf(const MergeCommand& merge, const EntChoices& ent, MergeChoice& choice,
                        PhaseTimer& phases) {
    MergeSteps steps;
    steps.load1 = [&](TableGrid& table) {
        table = loadTable(merge.table1, ent, merge.addHeader1, merge.encoding1, merge.sheet1,
                          choice.feedback1);
    };
    steps.load2 = [&](TableGrid& table) {
        table = loadTable(merge.table2, ent, merge.addHeader2, merge.encoding2, merge.sheet2,
                          choice.feedback2);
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
        choice.rows1 = table1.rowCount() - 1;
        choice.rows2 = table2.rowCount() - 1;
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

/// One of the laid-out results.
const TableGrid& resultGrid(const MergeResults& results, MergeResult which) {
    return which == MergeResult::Merged      ? results.merged
           : which == MergeResult::Unmerged1 ? results.unmerged1
                                             : results.unmerged2;
}

/// Whether the command writes one of its three results as a workbook.
bool writesWorkbookResult(const MergeCommand& merge) {
    return std::ranges::any_of(std::array{&merge.merged, &merge.unmerged1, &merge.unmerged2},
                               [](const std::optional<std::string>* output) {
                                   return output->has_value() && IsXlsxPath(**output);
                               });
}

/// The outputs of the three results the command names: a semicolon file written by `write` in
/// the output encoding, a workbook from the laid-out result's own cells (the semicolon form
/// cannot be read back for them: a cell may hold ";", and a table of one field has no
/// separator to find). A run whose results are not laid out writes no workbook.
void addResultOutputs(std::vector<OutputContent>& saves, const MergeCommand& merge,
                      const ResultWriter& write, const MergeResults* laidOut) {
    for (const auto& [which, output] : {std::pair{MergeResult::Merged, merge.merged},
                                        {MergeResult::Unmerged1, merge.unmerged1},
                                        {MergeResult::Unmerged2, merge.unmerged2}}) {
        if (output) {
            const MergeResult result = which; // clang 14 cannot capture a structured binding
            if (IsXlsxPath(*output)) {
                if (laidOut == nullptr) {
                    throw std::logic_error("a workbook result needs its table laid out");
                }
                const TableGrid& grid = resultGrid(*laidOut, result);
                saves.push_back({*output, [&grid](ByteSink& sink) {
                                     WriteGridAsXlsx(grid, sink, kWorkbookWidths);
                                 }});
                continue;
            }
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
                         addResultOutputs(saves, merge, write, nullptr);
                         WriteOutputs(saves);
                     });
    std::cerr << MergeSummaryText(summary) << '\n';
    if (merge.suggestions) {
        std::cerr << alsoCompared << '\n';
    }
    exitKeepingTables();
}

/// The remembered decisions of a merge command: read before the merge (a file that cannot be
/// read is told and the merge runs without it), replayed, then saved again with this run's own.
struct CommandDecisions {
    std::optional<DecisionsRead> read;
    std::optional<DecisionFields> fields;
    std::unique_ptr<DecisionReplay> replay;
};

void warn(const std::string& message) {
    std::cerr << "jumelix-cli: " << message << '\n';
}

std::optional<DecisionsRead> readDecisions(const std::string& path) {
    try {
        return ReadDecisionsFile(path);
    } catch (const JumelixError& error) {
        warn(path + " : " + error.what() +
             " ; la fusion se fait sans ces d\u00e9cisions, et le fichier n'est pas "
             "r\u00e9\u00e9crit");
    } catch (const std::bad_alloc&) {
        warn(path + " : " + JumelixError::tooLarge().what() +
             " ; la fusion se fait sans ces d\u00e9cisions, et le fichier n'est pas "
             "r\u00e9\u00e9crit");
    }
    return std::nullopt;
}

/// Adds this run's decisions to the file, keeping what another program wrote there meanwhile. A
/// file that can no longer be written is told; the results are saved already.
void saveDecisions(const std::string& path, DecisionsRead read,
                   const std::vector<Decision>& added) {
    const std::string notSaved =
        " ; les d\u00e9cisions de cette fusion ne sont pas enregistr\u00e9es";
    try {
        if (SaveDecisionsFile(path, std::move(read), added) == DecisionsSaved::LeftAlone) {
            warn(path + " : ce n'est plus un fichier de d\u00e9cisions de cette version" +
                 notSaved);
        }
    } catch (const JumelixError& error) {
        warn(path + " : " + error.what() + notSaved);
    } catch (const std::bad_alloc&) {
        warn(path + " : " + JumelixError::tooLarge().what() + notSaved);
    }
}

/// What the report tells of the pairs made after the exact merge.
struct PairMade {
    std::string how;
    std::string row1;
    std::string row2;
};

std::string rowText(const TableGrid& table, int row, const std::vector<SlotInUse>& slots,
                    Side side) {
    std::string text = Cp1252ToUtf8(table.cell(0, row));
    for (const SlotInUse& used : slots) {
        text += ' ';
        text += Cp1252ToUtf8(table.cell(side == Side::Table1 ? used.column1 : used.column2, row));
    }
    return text;
}

/// A question the exact merge asked, as the report tells it.
struct QuestionAsked {
    std::string row1;
    std::vector<std::string> candidates;
    std::string answer;
};

/// The name of the encoding a text input was read in, as the load decides it: a signature, the
/// zero bytes of UTF-16, else UTF-8 when its bytes bear it out, else Windows-1252. A workbook has
/// none; standard input cannot be read twice.
std::string encodingRead(const std::string& path, TextEncoding requested) {
    try {
        if (path == "-") {
            return "d\u00e9duit \u00e0 la lecture";
        }
        const FileForReading file = OpenForReading(path);
        FileByteSource source(file.fd.get(), file.size);
        if (file.kind == InputKind::Regular && IsWorkbook(FileTypeOf(source))) {
            return "classeur";
        }
        const TextPlan plan = PlanText(source, requested);
        TextEncoding encoding = plan.layout.encoding;
        if (plan.utf8Guessed) {
            TextOutline outline;
            DecodeReport report;
            constexpr size_t kLongestLine = 4096;
            encoding = OutlineUtf8(source, plan, kLongestLine, outline, report)
                           ? TextEncoding::Utf8
                           : TextEncoding::Windows1252;
        }
        switch (encoding) {
        case TextEncoding::Utf8:
            return "UTF-8";
        case TextEncoding::Utf16Le:
            return "UTF-16LE";
        case TextEncoding::Utf16Be:
            return "UTF-16BE";
        default:
            return "Windows-1252";
        }
    } catch (const std::exception&) {
        // Read once already: a file that changed since is told as the load's choice.
        return "d\u00e9duit \u00e0 la lecture";
    }
}

/// The names of the ticked fields, UTF-8, separated by commas.
std::string tickedNames(const std::vector<FieldItem>& items) {
    std::string names;
    for (const FieldItem& item : items) {
        if (item.ticked) {
            names += (names.empty() ? "" : ", ") + Cp1252ToUtf8(item.text);
        }
    }
    return names.empty() ? "aucun" : names;
}

std::string reportOf(const MergeCommand& merge, const MergeChoice& choice,
                     const MergeSummary& exact, const MergeSummary& now,
                     const DecisionCounts& counts, int replayed, int accepted,
                     const std::vector<QuestionAsked>& questions,
                     const std::vector<PairMade>& pairs, const std::vector<std::string>& warnings) {
    std::string text = "Compte rendu de la fusion (jumelix-cli " JUMELIX_VERSION ")\n\n";
    const auto yes = [](bool value) { return value ? "oui" : "non"; };
    for (const auto& [number, path, feedback, encoding] :
         {std::tuple{1, &merge.table1, &choice.feedback1, merge.encoding1},
          std::tuple{2, &merge.table2, &choice.feedback2, merge.encoding2}}) {
        text += "Table " + std::to_string(number) + " : " + *path + " (codage " +
                encodingRead(*path, encoding) +
                (encoding == TextEncoding::Auto ? ", d\u00e9duit" : ", impos\u00e9") + ")\n";
        for (const std::string& message : feedback->messages) {
            text += "  avertissement : " + message + '\n';
        }
    }
    text += "\nChamps compar\u00e9s :\n";
    for (const auto& names : choice.slots.names) {
        if (!names[0].empty() && !names[1].empty()) {
            text += "  " + Cp1252ToUtf8(names[0]) + " = " + Cp1252ToUtf8(names[1]) + '\n';
        }
    }
    text += "Champs repris de la table 1 : " + tickedNames(choice.items1) + '\n';
    text += "Champs repris de la table 2 : " + tickedNames(choice.items2) + '\n';
    text += std::string("Options : supprimer les espaces ") + yes(merge.options.SuppressSpaces) +
            ", remplacer les caract\u00e8res sp\u00e9ciaux " + yes(merge.options.ReplaceSpecial) +
            ", premier mot seulement " + yes(merge.options.FirstWordSlot2) + ", questions " +
            (merge.ambiguous == AmbiguityPolicy::First ? "premier candidat" : "laiss\u00e9es") +
            '\n';
    text += "\nComptes :\n";
    const auto line = [&](const std::string& what, int n) {
        text += "  " + what + " : " + std::to_string(n) + '\n';
    };
    line("lignes de la table 1", choice.rows1);
    line("lignes de la table 2", choice.rows2);
    line("fusions exactes (questions comprises)", exact.mergedRows);
    line("questions", exact.ambiguousRows);
    line("questions r\u00e9pondues par les d\u00e9cisions", counts.answers);
    line("paires refaites par les d\u00e9cisions", replayed);
    line("paires refus\u00e9es retrouv\u00e9es", counts.refusals);
    line("d\u00e9cisions qui ne s'appliquent plus", counts.noLongerApply);
    line("propositions accept\u00e9es", accepted);
    line("lignes fusionn\u00e9es", now.mergedRows);
    line("lignes restantes de la table 1", now.unmergedRows1);
    line("lignes restantes de la table 2", now.unmergedRows2);
    for (const std::string& warning : warnings) {
        text += "  avertissement : " + warning + '\n';
    }
    text += "\nQuestions et r\u00e9ponses (num\u00e9ros dans les tables lues) :\n";
    for (const QuestionAsked& question : questions) {
        text += "  " + question.row1 + " ? ";
        for (size_t i = 0; i < question.candidates.size(); ++i) {
            text += (i > 0 ? " | " : "") + std::to_string(i + 1) + ") " + question.candidates[i];
        }
        text += " : " + question.answer + '\n';
    }
    text += "\nPaires faites apr\u00e8s la fusion exacte (num\u00e9ros dans les tables lues) :\n";
    for (const PairMade& pair : pairs) {
        text += "  " + pair.row1 + " | " + pair.row2 + " : " + pair.how + '\n';
    }
    return text;
}

/// What the questions of a laid-out merge need beyond the policy: the remembered answers, and
/// for a report, each question and who answered it.
struct QuestionsOfRun {
    CommandDecisions& decisions;
    std::vector<QuestionAsked>& asked;
    bool policyAsked = false;
};

/// The settling of a laid-out merge: the decision fields named from the tables' header rows
/// (before the rows move out), the remembered answers put before the policy, and each question
/// kept for the report.
std::function<MergeSettings(const TableGrid&, const TableGrid&)>
settleWithDecisions(const MergeCommand& merge, QuestionsOfRun& run, bool replaying,
                    std::function<MergeSettings(const TableGrid&, const TableGrid&)> settle) {
    return [&merge, &run, replaying, settle = std::move(settle)](const TableGrid& table1,
                                                                 const TableGrid& table2) {
        MergeSettings settings = settle(table1, table2);
        CommandDecisions& decisions = run.decisions;
        std::vector<int> identifiers1;
        std::vector<int> identifiers2;
        for (const std::string& name : merge.identifiers1) {
            identifiers1.push_back(ResolveField(table1, name, 1));
        }
        for (const std::string& name : merge.identifiers2) {
            identifiers2.push_back(ResolveField(table2, name, 2));
        }
        decisions.fields = DecisionFieldsOf(table1, table2, settings.table1Fields,
                                            settings.table2Fields, identifiers1, identifiers2);
        // The policy (or nobody) answers what the remembered decisions do not.
        ResolveAmbiguity policy =
            [&run, policy = settings.resolve](int row, std::span<const int> candidates,
                                              QuestionNumber question) -> std::optional<int> {
            run.policyAsked = true;
            return policy ? policy(row, candidates, question) : std::nullopt;
        };
        if (merge.report) {
            settings.resolve = policy;
        }
        if (replaying) {
            decisions.replay =
                std::make_unique<DecisionReplay>(decisions.read->decisions, *decisions.fields);
            settings.resolve = decisions.replay->resolver(table1, table2, policy);
        }
        if (merge.report) {
            settings.resolve = [&merge, &run, &table1, &table2, ask = settings.resolve,
                                used = UsedSlots(settings.table1Fields, settings.table2Fields)](
                                   int row, std::span<const int> candidates,
                                   QuestionNumber question) -> std::optional<int> {
                run.policyAsked = false;
                const std::optional<int> answer = ask(row, candidates, question);
                QuestionAsked asked{rowText(table1, row, used, Side::Table1), {}, {}};
                for (const int candidate : candidates) {
                    asked.candidates.push_back(rowText(table2, candidate, used, Side::Table2));
                }
                const auto taken =
                    answer ? std::ranges::find(candidates, *answer) : candidates.end();
                asked.answer = taken != candidates.end()
                                   ? "candidat " + std::to_string(taken - candidates.begin() + 1)
                                   : std::string("aucun, la ligne reste non fusionn\u00e9e");
                asked.answer += !run.policyAsked ? " (d\u00e9cision m\u00e9moris\u00e9e)"
                                : merge.ambiguous == AmbiguityPolicy::First
                                    ? " (premier candidat)"
                                    : " (question laiss\u00e9e)";
                run.asked.push_back(std::move(asked));
                return answer;
            };
        }
        return settings;
    };
}

/// The suggestions of the leftovers, those refused by a remembered decision left out, and the
/// ones accepted: never a row a remembered decision pairs.
struct LeftoverChoice {
    std::vector<SuggestedPair> suggestions;
    std::vector<SuggestedPair> chosen;
    std::string alsoCompared;
};

LeftoverChoice chooseAmongLeftovers(const MergeCommand& merge, const MergeChoice& choice,
                                    const DecisionsToApply& toApply, const TableGrid& unmerged1,
                                    const TableGrid& unmerged2) {
    LeftoverChoice made;
    if (merge.acceptSuggestions || merge.suggestions) {
        SuggestOutcome outcome =
            suggestFor(merge, choice.slots, choice.alsoColumns, unmerged1, unmerged2);
        made.alsoCompared = alsoComparedLine(outcome, unmerged1, unmerged2);
        made.suggestions = std::move(outcome.pairs);
        // A pair the user refused is never proposed again.
        std::erase_if(made.suggestions,
                      [&](const SuggestedPair& pair) { return toApply.refuses(pair); });
    }
    if (!merge.acceptSuggestions) {
        return made;
    }
    // Rows the decisions pair are not proposed to anyone else.
    std::vector<bool> replayed1(static_cast<size_t>(unmerged1.rowCount()), false);
    std::vector<bool> replayed2(static_cast<size_t>(unmerged2.rowCount()), false);
    for (const SuggestedPair& pair : toApply.pairs) {
        replayed1[static_cast<size_t>(pair.row1)] = true;
        replayed2[static_cast<size_t>(pair.row2)] = true;
    }
    made.chosen = ChooseOneToOne(made.suggestions, *merge.acceptSuggestions);
    std::erase_if(made.chosen, [&](const SuggestedPair& pair) {
        return replayed1[static_cast<size_t>(pair.row1)] ||
               replayed2[static_cast<size_t>(pair.row2)];
    });
    return made;
}

/// The pairs the report tells were made after the exact merge, rows named as the user knows them:
/// the remembered decisions first, then the accepted suggestions with their score and reason.
std::vector<PairMade> pairsMadeAfterExact(const MergeChoice& choice,
                                          const DecisionsToApply& toApply,
                                          const std::vector<SuggestedPair>& chosen,
                                          const TableGrid& unmerged1, const TableGrid& unmerged2) {
    const std::vector<SlotInUse> used =
        UsedSlots(choice.slots.table1Fields, choice.slots.table2Fields);
    std::vector<PairMade> made;
    for (const SuggestedPair& pair : toApply.pairs) {
        made.push_back({"d\u00e9cision m\u00e9moris\u00e9e",
                        rowText(unmerged1, pair.row1, used, Side::Table1),
                        rowText(unmerged2, pair.row2, used, Side::Table2)});
    }
    for (const SuggestedPair& pair : chosen) {
        made.push_back({"proposition accept\u00e9e (score " + std::to_string(pair.score) + ", " +
                            Cp1252ToUtf8(pair.reason) + ")",
                        rowText(unmerged1, pair.row1, used, Side::Table1),
                        rowText(unmerged2, pair.row2, used, Side::Table2)});
    }
    return made;
}

/// The summary of a laid-out merge on standard error: the exact merge's counts, then what the
/// leftovers gave.
void tellLaidOutSummary(const MergeCommand& merge, const MergeSummary& exact,
                        const MergeSummary& now, const LeftoverChoice& made,
                        const DecisionsToApply& toApply, bool replayed, int accepted) {
    std::cerr << MergeSummaryText(exact) << '\n';
    if (!made.alsoCompared.empty()) {
        std::cerr << made.alsoCompared << '\n';
    }
    if (replayed) {
        std::cerr << "d\u00e9cisions reprises : " << toApply.counts.apply()
                  << ", qui ne s'appliquent plus : " << toApply.counts.noLongerApply << '\n';
    }
    if (merge.acceptSuggestions) {
        std::cerr << "suggestions accept\u00e9es : " << accepted << '\n';
    }
    if (merge.acceptSuggestions || replayed) {
        // The rows the results hold once the pairs have left the unmerged tables.
        std::cerr << "apr\u00e8s les suggestions accept\u00e9es, " << MergeSummaryText(now) << '\n';
    }
}

/// A merge whose results are laid out whole, for what works on the leftovers: remembered
/// decisions replayed, suggestions accepted (they join the results as merges by hand), a report.
/// The exact merge's own rows stay.
[[noreturn]] void mergeLaidOut(const MergeCommand& merge, MergeSteps steps,
                               const MergeChoice& choice, PhaseTimer& phases) {
    CommandTables tables;
    CommandDecisions decisions;
    if (merge.decisions) {
        decisions.read = readDecisions(*merge.decisions);
        phases.lap("decisions read");
    }
    std::vector<QuestionAsked> questions;
    QuestionsOfRun run{decisions, questions};
    steps.settle = settleWithDecisions(merge, run, merge.replay && decisions.read.has_value(),
                                       std::move(steps.settle));
    const MergeSummary summary =
        MergeAndLayOut(tables.table1, tables.table2, steps, tables.results());
    TableGrid& merged = tables.merged;
    TableGrid& unmerged1 = tables.unmerged1;
    TableGrid& unmerged2 = tables.unmerged2;
    const DecisionsToApply toApply =
        decisions.replay ? decisions.replay->thatApply(unmerged1, unmerged2) : DecisionsToApply();
    phases.lap("decisions");
    const LeftoverChoice made = chooseAmongLeftovers(merge, choice, toApply, unmerged1, unmerged2);
    const std::vector<SuggestedPair>& chosen = made.chosen;
    // The suggestion file numbers the rows of the unmerged tables before any pair leaves them:
    // it is made now and written with the results.
    std::vector<OutputContent> saves;
    std::string suggestionFile;
    if (merge.suggestions) {
        TextSink kept(suggestionFile);
        EncodingSink encoded(kept, merge.outputEncoding);
        writeSuggestions(made.suggestions, kLowestListedScore, AcceptedPairs(chosen), choice.slots,
                         unmerged1, unmerged2, encoded);
        saves.push_back({*merge.suggestions, [&](ByteSink& sink) { sink.write(suggestionFile); }});
    }
    std::vector<Decision> added;
    if (decisions.fields) {
        for (const SuggestedPair& pair : chosen) {
            added.push_back(DecisionAbout(Verdict::SamePerson, DecidedBy::AcceptedSuggestion,
                                          *decisions.fields, unmerged1, pair.row1, unmerged2,
                                          pair.row2));
        }
    }
    const std::vector<PairMade> pairsMade =
        merge.report ? pairsMadeAfterExact(choice, toApply, chosen, unmerged1, unmerged2)
                     : std::vector<PairMade>();
    std::vector<SuggestedPair> pairs = toApply.pairs;
    pairs.insert(pairs.end(), chosen.begin(), chosen.end());
    const int mergedAfter =
        MergeSuggestedPairs(merged, unmerged1, unmerged2, pairs, choice.items1, choice.items2);
    const int replayed = static_cast<int>(toApply.pairs.size());
    const int accepted = mergedAfter - replayed;
    phases.lap("suggestions");
    const MergeSummary now = CountResultRows(merged, unmerged1, unmerged2, summary.ambiguousRows);
    std::vector<std::string> warnings;
    if (decisions.read) {
        warnings = DecisionWarnings(*decisions.read, toApply.counts);
    }
    std::string report;
    if (merge.report) {
        report = reportOf(merge, choice, summary, now, toApply.counts, replayed, accepted,
                          questions, pairsMade, warnings);
        saves.push_back({*merge.report, [&](ByteSink& sink) { sink.write(report); }});
    }
    const MergeResults laidOut = tables.results();
    addResultOutputs(
        saves, merge,
        [&](MergeResult which, ByteSink& sink) {
            WriteGridAsCsv(resultGrid(laidOut, which), sink);
        },
        &laidOut);
    WriteOutputs(saves);
    phases.lap("write");
    if (merge.decisions && decisions.read) {
        saveDecisions(*merge.decisions, std::move(*decisions.read), added);
        phases.lap("decisions save");
    }
    for (const std::string& warning : warnings) {
        warn(*merge.decisions + " : " + warning);
    }
    tellLaidOutSummary(merge, summary, now, made, toApply, decisions.replay != nullptr, accepted);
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
    for (const auto& output :
         {merge.merged, merge.unmerged1, merge.unmerged2, merge.suggestions, merge.report}) {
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
    // A workbook is written from the result's cells, and the fields the suggestions compare
    // besides the keys are read from the whole leftover rows: their results are laid out.
    if (merge.acceptSuggestions || merge.decisions || merge.report || writesWorkbookResult(merge) ||
        (merge.suggestions && merge.alsoCompare != AlsoCompare::None)) {
        mergeLaidOut(merge, steps, choice, phases);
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
