// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of jumelix-cli, parsed into plain values.
#pragma once

#include "ent/EntFilter.h"
#include "files/OutputEncoding.h"
#include "files/TextDecoding.h"
#include "merge/ComparisonKey.h"
#include "merge/SuggestPairs.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

/// A mistake in the command line: exit status 2 with a short usage text.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EntChoices {
    EntFilterSettings settings;
    bool cancel = false;
};

struct ShowCommand {
    std::string file;
    std::optional<std::string> output;
    bool tsv = false;
    std::optional<std::string> sortField;
    bool addHeader = false;
    TextEncoding encoding = TextEncoding::Auto;
    OutputEncoding outputEncoding = OutputEncoding::Windows1252;
    std::string sheet; // a workbook's sheet, by name or number; empty: the first
};

enum class AmbiguityPolicy { Skip, First };

struct MergeCommand {
    std::string table1;
    std::string table2;
    // The pairs as typed, CHAMP1=CHAMP2: where to cut one depends on the tables' headers.
    std::vector<std::string> keys;
    std::optional<std::vector<std::string>> add1; // none = every field
    std::optional<std::vector<std::string>> add2;
    KeyOptions options;
    AmbiguityPolicy ambiguous = AmbiguityPolicy::Skip;
    std::optional<std::string> merged;
    std::optional<std::string> unmerged1;
    std::optional<std::string> unmerged2;
    bool addHeader1 = false;
    bool addHeader2 = false;
    std::optional<std::string> suggestions; // where to write the suggested pairs
    std::optional<int> acceptSuggestions;   // merge the suggestions scoring at least this
    // The fields the suggestions compare besides the keys: found (auto), none, or these pairs as
    // typed, CHAMP1=CHAMP2.
    AlsoCompare alsoCompare = AlsoCompare::Auto;
    std::vector<std::string> alsoPairs;
    bool dryRun = false;                   // only count what the exact merge would give
    std::optional<std::string> decisions;  // remembered decisions, read then saved again
    bool replay = true;                    // false: the decisions are only recorded
    std::vector<std::string> identifiers1; // identifier fields of table 1 (two at most)
    std::vector<std::string> identifiers2;
    std::optional<std::string> report; // where to write the French report of the run
    TextEncoding encoding1 = TextEncoding::Auto;
    TextEncoding encoding2 = TextEncoding::Auto;
    OutputEncoding outputEncoding = OutputEncoding::Windows1252;
    std::string sheet1; // each table's sheet when it is a workbook; empty: the first
    std::string sheet2;
};

struct Command {
    std::optional<ShowCommand> show;
    std::optional<MergeCommand> merge;
    EntChoices ent;
    bool help = false;
};

/// Parses argv (without the program name): --help or -h anywhere before "--" asks for the help
/// alone. Throws UsageError.
Command ParseArguments(const std::vector<std::string>& args);

/// The usage text, in French.
extern const char* const kUsage;
