// SPDX-License-Identifier: GPL-3.0-or-later
// Remembered decisions taken again on a new merge of the same kind of tables: an ambiguity
// answered as it was, pairs made by hand merged again, refused pairs never suggested. A
// decision applies only to rows found again with the values it recorded (or the identifiers);
// the others are counted, never guessed.
#pragma once

#include "merge/AcceptSuggestions.h"
#include "merge/DecisionsFile.h"
#include "merge/MergeRun.h"
#include "merge/ResultHistory.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

/// What a run compares and identifies, as its decisions name it. Built from the tables' header
/// rows before the merge: the unmerged tables have the same columns.
struct DecisionFields {
    std::vector<SlotInUse> compared;
    std::vector<std::string> comparedNames1; ///< header text of each compared column, table 1
    std::vector<std::string> comparedNames2;
    std::vector<int> identifiers1; ///< identifier columns of table 1 (at most two)
    std::vector<int> identifiers2;
    std::vector<std::string> identifierNames1;
    std::vector<std::string> identifierNames2;
};

/// The fields of a run from its tables' header rows, its slots and its identifier columns
/// (columns from 1; at most kDecisionIdentifierFields per table).
[[nodiscard]] DecisionFields DecisionFieldsOf(const TableGrid& table1, const TableGrid& table2,
                                              const SlotColumns& table1Fields,
                                              const SlotColumns& table2Fields,
                                              const std::vector<int>& identifiers1,
                                              const std::vector<int>& identifiers2);

/// The decision a user takes about row1 of one table (table 1 or the unmerged-left table) and
/// row2 of the other, with the values the rows hold now.
[[nodiscard]] Decision DecisionAbout(Verdict verdict, DecidedBy how, const DecisionFields& fields,
                                     const TableGrid& table1, int row1, const TableGrid& table2,
                                     int row2, std::string when = DecisionTimeNow());

/// How the remembered decisions met a run.
struct DecisionCounts {
    int answers = 0;              ///< ambiguity questions answered from them
    int merges = 0;               ///< pairs of leftover rows to merge as by hand
    int refusals = 0;             ///< refused pairs found among the leftovers
    int noLongerApply = 0;        ///< rows not found again, or found more than once
    int otherFields = 0;          ///< recorded for other compared or identifier fields
    int unusableIdentifiers1 = 0; ///< identifier values empty or repeated in table 1
    int unusableIdentifiers2 = 0;
    /// Identifier values found on a row whose compared values name someone else
    /// ("1234 : Dupont Jean -> Martin Paul", UTF-8); nothing applied for them.
    std::vector<std::string> renamed;
    [[nodiscard]] int apply() const noexcept { return answers + merges + refusals; }
};

/// What the remembered decisions do to the leftovers of a merge.
struct DecisionsToApply {
    /// Pairs of rows of the unmerged tables to merge, in the order they were decided.
    std::vector<SuggestedPair> pairs;
    /// Pairs of rows of the unmerged tables the user said are different people, sorted.
    std::vector<std::pair<int, int>> refused;
    DecisionCounts counts;
    /// Whether a suggestion is a pair the user refused.
    [[nodiscard]] bool refuses(const SuggestedPair& pair) const;
};

/// The remembered decisions of one run: first consulted by the merge's questions, then matched
/// to the leftovers. Keeps a copy of the decisions; the tables are only read when asked.
class DecisionReplay {
public:
    DecisionReplay(const DecisionList& decisions, DecisionFields fields);
    ~DecisionReplay();
    DecisionReplay(const DecisionReplay&) = delete;
    DecisionReplay& operator=(const DecisionReplay&) = delete;

    /// A question's resolver that gives a remembered answer when there is one: the candidate
    /// remembered as the same person, or none when every candidate was refused; otherwise it
    /// asks `otherwise` (unset: none). The tables are those the merge reads, as it reads them
    /// (sorted in place, with the row numbers the question names); they must outlive it.
    [[nodiscard]] ResolveAmbiguity resolver(const TableGrid& table1, const TableGrid& table2,
                                            ResolveAmbiguity otherwise);

    /// The decisions the questions did not use, matched to the rows of the two unmerged tables:
    /// each table is indexed once by the values decisions are keyed on, so the work grows with
    /// the rows and the decisions, never their product.
    [[nodiscard]] DecisionsToApply thatApply(const TableGrid& unmerged1,
                                             const TableGrid& unmerged2) const;

    [[nodiscard]] const DecisionFields& fields() const noexcept { return fields_; }

private:
    struct Lookup;
    DecisionFields fields_;
    std::vector<Decision> decisions_;
    std::vector<bool> answeredQuestion_;
    int answers_ = 0;
    std::unique_ptr<Lookup> lookup_;
};

/// Merges the pairs as manual merges on the three result tables, as one step of the history
/// the window can undo. Returns the rows merged.
int ApplyDecisions(ResultHistory& history, const DecisionsToApply& toApply,
                   const std::vector<FieldItem>& items1, const std::vector<FieldItem>& items2);

/// The French warning of decisions that could not be taken (a file's skipped lines, decisions
/// that no longer apply, other fields, identifiers), one line per cause, UTF-8; empty when there
/// is nothing to say.
[[nodiscard]] std::vector<std::string> DecisionWarnings(const DecisionsRead& read,
                                                        const DecisionCounts& counts);
