// SPDX-License-Identifier: GPL-3.0-or-later
// Decisions a user took about pairs of rows (same person or not, and how it was decided), kept
// in a plain text file a spreadsheet opens, so that the next merge of the same exports can take
// them again. Reading never fails on what the file holds: lines it cannot take are counted.
#pragma once

#include "platform/ByteSink.h"
#include "table/SeededHash.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// What was decided about a pair of rows.
enum class Verdict { SamePerson, DifferentPeople };

/// How it was decided.
enum class DecidedBy { Hand, Question, AcceptedSuggestion, RefusedSuggestion };

/// A field's header text and one row's value under it, both in Windows-1252 as cells are.
struct NamedValue {
    std::string name;
    std::string value;
    bool operator==(const NamedValue&) const = default;
};

/// One row of a pair as the decision saw it: its compared fields (in slot order) and, when the
/// user named any, its identifier fields.
struct RowFacts {
    std::vector<NamedValue> compared;
    std::vector<NamedValue> identifiers;
    bool operator==(const RowFacts&) const = default;
};

struct Decision {
    Verdict verdict = Verdict::SamePerson;
    DecidedBy how = DecidedBy::Hand;
    std::string when; ///< local date and time, "2025-09-03T10:15:00"
    RowFacts row1;
    RowFacts row2;
    bool operator==(const Decision&) const = default;
};

/// The most compared fields and identifier fields a line holds per table.
inline constexpr int kDecisionComparedFields = 4;
inline constexpr int kDecisionIdentifierFields = 2;
/// The version this program writes; a file of a later one is not read.
inline constexpr int kDecisionsVersion = 1;

/// Whether two decisions are about the same pair: the same identifiers when both rows carry
/// some, else the same compared fields and values.
[[nodiscard]] bool SamePair(const Decision& a, const Decision& b);

/// A hash table's hash of texts taken from user data: keyed afresh for every run.
struct SeededTextHash {
    [[nodiscard]] size_t operator()(std::string_view text) const noexcept {
        return static_cast<size_t>(HashBytes(text));
    }
};

/// The decisions of a file in the order they were taken, one per pair.
class DecisionList {
public:
    /// Adds a decision; an earlier one on the same pair is dropped, so the file never grows
    /// by deciding a pair again.
    void add(Decision decision);
    /// The decisions kept, in the order they were added.
    [[nodiscard]] const std::vector<Decision>& all() const;
    [[nodiscard]] size_t size() const noexcept { return decisions_.size() - droppedCount_; }

private:
    void forget(size_t at) const;
    // A replaced decision is only marked, and the list closed up when it is next read: many
    // replacements cost one pass, not one each.
    mutable std::vector<Decision> decisions_;
    mutable std::vector<bool> dropped_;
    mutable size_t droppedCount_ = 0;
    mutable std::unordered_map<std::string, size_t, SeededTextHash> byIdentifiers_;
    mutable std::unordered_map<std::string, std::vector<size_t>, SeededTextHash> byCompared_;
};

/// What a file's bytes were when read, so that a save can tell whether another program has
/// written the file since.
struct DecisionsFilePrint {
    size_t size = 0;
    uint64_t hash = 0;
    bool operator==(const DecisionsFilePrint&) const = default;
};

/// What reading a decisions file gave.
struct DecisionsRead {
    DecisionList decisions;
    /// The text does not start as a decisions file does: nothing was taken from it.
    bool notDecisions = false;
    /// The file is from a later version: nothing was taken from it.
    int newerVersion = 0; ///< the version it names, 0 when not newer
    /// Lines that could not be read as a decision, kept as they were so that writing the file
    /// again loses nothing.
    std::vector<std::string> damagedLines;
    /// Decision lines the file held, whether or not they could be read.
    int lines = 0;
    /// The bytes read; none when there was no file.
    std::optional<DecisionsFilePrint> print;
    /// Whether writing the decisions back would keep everything the file held.
    [[nodiscard]] bool canRewrite() const noexcept { return !notDecisions && newerVersion == 0; }
};

/// Reads the bytes of a decisions file. Never throws on content.
[[nodiscard]] DecisionsRead ReadDecisions(std::string_view bytes);

/// Reads a decisions file; a missing file is an empty list. Throws JumelixError when the file
/// cannot be read (a folder, no right to read it, an input error).
[[nodiscard]] DecisionsRead ReadDecisionsFile(const std::string& path);

/// Writes the decisions in the file's form, then the damaged lines kept as they were.
void WriteDecisions(const DecisionList& decisions, const std::vector<std::string>& damagedLines,
                    ByteSink& sink);

/// What saving a decisions file did.
enum class DecisionsSaved {
    Written,
    AlreadyThere, ///< nothing to add, and the file holds each decision once: left as it is
    LeftAlone,    ///< no longer a decisions file of this version: left as it is
};

/// Adds a run's decisions to the file at `path` and saves it safely, losing nothing another
/// program writes there meanwhile: the file read before the run (`read`) is read again when it
/// has changed, the decisions are added to what it holds now, and just before the new content
/// takes the file's place the file is checked once more; had it changed, all of it is done again
/// (a bounded number of times). `meanwhile` is called between the new content's making and that
/// last check. Throws JumelixError, the file left as it is.
DecisionsSaved SaveDecisionsFile(const std::string& path, DecisionsRead read,
                                 const std::vector<Decision>& added,
                                 const std::function<void()>& meanwhile = {});

/// The local date and time now, as a decision records it.
[[nodiscard]] std::string DecisionTimeNow();
