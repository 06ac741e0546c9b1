// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/DecisionsReplay.h"

#include "merge/CompareSlots.h"
#include "merge/NameFolding.h"
#include "table/Cp1252.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

namespace {

/// Appends one value of a key, closed by its length, so that ("ab", "c") and ("a", "bc") differ.
void appendPart(std::string_view value, std::string& key) {
    // Each value is written as its length in bytes, a colon, then the value itself, so ("ab", "c")
    // gives "2:ab1:c" and ("a", "bc") gives "1:a2:bc". Keys built this way cannot be confused.
    key += std::to_string(value.size());
    key += ':';
    key += value;
}

// Only the values go into the key, never the names. A recorded row and a table row therefore get
// the same key when their values are equal and in the same order, because keyOfCells builds its
// key the same way.
std::string keyOfValues(const std::vector<NamedValue>& values) {
    std::string key;
    for (const NamedValue& named : values) {
        appendPart(named.value, key);
    }
    return key;
}

/// The key of a row's cells, made in `key` (a buffer kept from row to row).
void keyOfCells(const TableGrid& table, int row, const std::vector<int>& columns,
                std::string& key) {
    // The buffer is cleared first, so the key holds only this row's cells. The buffer keeps its
    // capacity between rows.
    key.clear();
    for (const int column : columns) {
        appendPart(table.cell(column, row), key);
    }
}

// This form returns a fresh string, for the places where a buffer is not kept.
std::string keyOfCells(const TableGrid& table, int row, const std::vector<int>& columns) {
    std::string key;
    keyOfCells(table, row, columns, key);
    return key;
}

/// Whether the values are named as the fields are, in the same order.
bool namedAs(const std::vector<NamedValue>& values, const std::vector<std::string>& names) {
    // The four-iterator std::equal also compares lengths, so a different number of fields is never
    // a match. Names are compared byte for byte, as read from the header row.
    return std::equal(
        values.begin(), values.end(), names.begin(), names.end(),
        [](const NamedValue& value, const std::string& name) { return value.name == name; });
}

/// One table's side of the run: its compared and identifier columns and their names.
struct SideFields {
    // Only `compared` is owned here. The other three members refer into the DecisionFields the
    // side was made from, so that DecisionFields must outlive every SideFields taken from it.
    std::vector<int> compared;
    const std::vector<std::string>& comparedNames;
    const std::vector<int>& identifiers;
    const std::vector<std::string>& identifierNames;
};

// The compared columns are taken from the used slots in slot order, picking column1 or column2 by
// side. This matches the order of the names in comparedNames1 and comparedNames2.
SideFields sideOf(const DecisionFields& fields, Side side) {
    std::vector<int> compared;
    for (const SlotInUse& used : fields.compared) {
        compared.push_back(side == Side::Table1 ? used.column1 : used.column2);
    }
    if (side == Side::Table1) {
        return {std::move(compared), fields.comparedNames1, fields.identifiers1,
                fields.identifierNames1};
    }
    return {std::move(compared), fields.comparedNames2, fields.identifiers2,
            fields.identifierNames2};
}

/// Whether a side of a decision is found by its identifiers in this run: the run names
/// identifiers for the table and the decision recorded the same ones.
bool keyedByIdentifiers(const RowFacts& facts, const SideFields& side) {
    // If the run names no identifier columns, or the decision recorded none, the side falls back
    // to its compared values. It also falls back when the recorded identifier names differ from
    // the run's in name, count or order.
    return !side.identifiers.empty() && namedAs(facts.identifiers, side.identifierNames);
}

// The key takes the same path that RowIndex::find and the resolver take, so a decision and a table
// row are keyed alike.
std::string sideKey(const RowFacts& facts, const SideFields& side) {
    return keyOfValues(keyedByIdentifiers(facts, side) ? facts.identifiers : facts.compared);
}

// Only compared field names decide whether a decision belongs to this run. Identifier names are
// not checked here; they only choose how a side is keyed.
bool forTheseFields(const Decision& decision, const DecisionFields& fields) {
    return namedAs(decision.row1.compared, fields.comparedNames1) &&
           namedAs(decision.row2.compared, fields.comparedNames2);
}

/// Whether a value reads as the recorded one written another way (accents, case, a letter or
/// two on a long enough word), not as someone else's.
bool sameNameWrittenAgain(std::string_view recorded, std::string_view now) {
    // Both values are folded with FoldedWords first, and the distance is asked for with a bound of
    // two edits. A value is taken as the same name when it needs at most two edits and the longer
    // text has at least three characters per edit. For example, one edit against a seven-character
    // text (3 ≤ 7) passes, while one edit against a two-character text (3 > 2) fails.
    const std::string a = FoldedWords(recorded);
    const std::string b = FoldedWords(now);
    constexpr int kMostEdits = 2;
    const int edits = EditDistance(a, b, kMostEdits);
    const size_t longer = std::max(a.size(), b.size());
    return edits <= kMostEdits && static_cast<size_t>(3 * edits) <= longer;
}

// Fields are compared pairwise up to the shorter of the two lists, and one field that reads as a
// different name fails the whole row. With no compared fields the row passes.
bool sameNames(const RowFacts& facts, const TableGrid& table, int row, const SideFields& side) {
    for (size_t k = 0; k < side.compared.size() && k < facts.compared.size(); ++k) {
        if (!sameNameWrittenAgain(facts.compared[k].value, table.cell(side.compared[k], row))) {
            return false;
        }
    }
    return true;
}

// Each value is converted from Windows-1252 to UTF-8, and the values are joined with single
// spaces. No space is added before the first value, and empty input gives empty text.
std::string joinedUtf8(const std::vector<std::string_view>& values) {
    std::string text;
    for (const std::string_view value : values) {
        if (!text.empty()) {
            text += ' ';
        }
        text += Cp1252ToUtf8(value);
    }
    return text;
}

// This builds the warning text "identifiers : recorded values → current values". For example,
// identifier A12 with Dupont Jean now read as Durand Jean gives "A12 : Dupont Jean → Durand Jean".
std::string renamedText(const RowFacts& facts, const TableGrid& table, int row,
                        const SideFields& side) {
    std::vector<std::string_view> identifiers;
    std::vector<std::string_view> before;
    std::vector<std::string_view> after;
    for (const NamedValue& named : facts.identifiers) {
        identifiers.push_back(named.value);
    }
    for (const NamedValue& named : facts.compared) {
        before.push_back(named.value);
    }
    for (const int column : side.compared) {
        after.push_back(table.cell(column, row));
    }
    return joinedUtf8(identifiers) + " : " + joinedUtf8(before) + " \u2192 " + joinedUtf8(after);
}

// kRepeated marks a key that stands on more than one row, and kNowhere marks a wanted key not yet
// seen on any row. Both are non-positive, so neither can be mistaken for a data row, which starts
// at 1.
constexpr int kRepeated = -1;
constexpr int kNowhere = 0; // row 0 is the header row

/// The data rows of one table by the values decisions are keyed on, each key once: a key that
/// stands on several rows names none of them. Only the compared values some decision names are
/// kept: the rows are looked up in them, so that the work is one look-up a row.
class RowIndex {
public:
    // The compared index starts with only the wanted keys, each set to kNowhere. The scan then
    // moves each key to its first row, and to kRepeated on its second row. If nothing is wanted,
    // the scan is skipped entirely.
    RowIndex(const TableGrid& table, SideFields side, const std::vector<std::string>& wanted)
        : table_(table), side_(std::move(side)) {
        const int rows = table.rowCount();
        byCompared_.reserve(wanted.size());
        for (const std::string& key : wanted) {
            byCompared_.try_emplace(key, kNowhere);
        }
        std::string key;
        for (int row = 1; row < rows && !byCompared_.empty(); ++row) {
            keyOfCells(table, row, side_.compared, key);
            const auto found = byCompared_.find(key);
            if (found != byCompared_.end()) {
                found->second = found->second == kNowhere ? row : kRepeated;
            }
        }
        // Without identifier columns the identifier index stays empty and no row is counted as
        // unusable.
        if (side_.identifiers.empty()) {
            return;
        }
        byIdentifiers_.reserve(static_cast<size_t>(rows));
        for (int row = 1; row < rows; ++row) {
            // A row with any empty identifier cell is left out of the index and counted as
            // unusable, since an empty part could match many rows.
            bool empty = false;
            for (const int column : side_.identifiers) {
                empty = empty || table.cell(column, row).empty();
            }
            if (empty) {
                ++unusableIdentifiers_;
                continue;
            }
            note(byIdentifiers_, keyOfCells(table, row, side_.identifiers), row);
        }
        // Every row of a repeated identifier is counted once. An identifier found on three rows
        // adds three, because note() set its count to 2 at the second row and 3 at the third.
        for (const auto& [key, row] : byIdentifiers_) {
            if (row == kRepeated) {
                unusableIdentifiers_ += repeatedRows_.at(key);
            }
        }
    }

    // Renamed means the identifiers found a single row, but its compared values no longer read as
    // the recorded names.
    enum class Outcome { Found, NotFound, Renamed };
    struct Found {
        Outcome outcome = Outcome::NotFound;
        int row = 0;
    };

    /// The row of a decision's side; `comparedKey` is the key of its compared values.
    [[nodiscard]] Found find(const RowFacts& facts, const std::string& comparedKey) const {
        // The caller passes in the compared key, which thatApply already built for the wanted
        // list, so it is not built again. A key that is absent, repeated, or wanted but never seen
        // gives NotFound.
        const bool byIdentifiers = keyedByIdentifiers(facts, side_);
        const auto found = byIdentifiers ? byIdentifiers_.find(keyOfValues(facts.identifiers))
                                         : byCompared_.find(comparedKey);
        const auto& map = byIdentifiers ? byIdentifiers_ : byCompared_;
        if (found == map.end() || found->second == kRepeated || found->second == kNowhere) {
            return {};
        }
        const int row = found->second;
        // A match on compared values is an exact match of all of them, so only a match found
        // through identifiers needs the name check.
        if (byIdentifiers && !sameNames(facts, table_, row, side_)) {
            return {Outcome::Renamed, row};
        }
        return {Outcome::Found, row};
    }

    [[nodiscard]] int unusableIdentifiers() const noexcept { return unusableIdentifiers_; }
    [[nodiscard]] const TableGrid& table() const noexcept { return table_; }
    [[nodiscard]] const SideFields& side() const noexcept { return side_; }

private:
    using Map = std::unordered_map<std::string, int, SeededTextHash>;
    // The first row of a key is stored directly. Every later row turns the entry into kRepeated,
    // and repeatedRows_ keeps the number of rows for the unusable count.
    void note(Map& map, std::string key, int row) {
        const auto [at, added] = map.try_emplace(key, row);
        if (!added) {
            // Rows of a repeated identifier: the first one counted when the second comes.
            auto& count = repeatedRows_[key];
            // At the first repeat the count jumps from 0 to 2, so the first row is counted along
            // with the second.
            count = count == 0 ? 2 : count + 1;
            at->second = kRepeated;
        }
    }

    const TableGrid& table_;
    SideFields side_;
    Map byCompared_;
    Map byIdentifiers_;
    std::unordered_map<std::string, int, SeededTextHash> repeatedRows_;
    int unusableIdentifiers_ = 0;
};

} // namespace

// Names come from row 0, the header row, in the same slot order as the columns. forTheseFields and
// keyedByIdentifiers later check this order exactly.
DecisionFields DecisionFieldsOf(const TableGrid& table1, const TableGrid& table2,
                                const SlotColumns& table1Fields, const SlotColumns& table2Fields,
                                const std::vector<int>& identifiers1,
                                const std::vector<int>& identifiers2) {
    // A decision line holds at most kDecisionIdentifierFields identifier fields per table, so more
    // columns cannot be recorded.
    assert(identifiers1.size() <= kDecisionIdentifierFields);
    assert(identifiers2.size() <= kDecisionIdentifierFields);
    DecisionFields fields;
    fields.compared = UsedSlots(table1Fields, table2Fields);
    for (const SlotInUse& used : fields.compared) {
        fields.comparedNames1.emplace_back(table1.cell(used.column1, 0));
        fields.comparedNames2.emplace_back(table2.cell(used.column2, 0));
    }
    fields.identifiers1 = identifiers1;
    fields.identifiers2 = identifiers2;
    for (const int column : identifiers1) {
        fields.identifierNames1.emplace_back(table1.cell(column, 0));
    }
    for (const int column : identifiers2) {
        fields.identifierNames2.emplace_back(table2.cell(column, 0));
    }
    return fields;
}

namespace {

// Names are indexed alongside columns, so each name list must be at least as long as its column
// list. Cells are copied, so the facts outlive the table.
RowFacts factsOf(const TableGrid& table, int row, const std::vector<int>& compared,
                 const std::vector<std::string>& comparedNames, const std::vector<int>& identifiers,
                 const std::vector<std::string>& identifierNames) {
    RowFacts facts;
    for (size_t k = 0; k < compared.size(); ++k) {
        facts.compared.push_back({comparedNames[k], std::string(table.cell(compared[k], row))});
    }
    for (size_t k = 0; k < identifiers.size(); ++k) {
        facts.identifiers.push_back(
            {identifierNames[k], std::string(table.cell(identifiers[k], row))});
    }
    return facts;
}

} // namespace

// The decision records both rows' current cells under this run's field names. A later run can then
// find the rows again by those values.
Decision DecisionAbout(Verdict verdict, DecidedBy how, const DecisionFields& fields,
                       const TableGrid& table1, int row1, const TableGrid& table2, int row2,
                       std::string when) {
    const SideFields side1 = sideOf(fields, Side::Table1);
    const SideFields side2 = sideOf(fields, Side::Table2);
    Decision decision;
    decision.verdict = verdict;
    decision.how = how;
    decision.when = std::move(when);
    decision.row1 = factsOf(table1, row1, side1.compared, side1.comparedNames, side1.identifiers,
                            side1.identifierNames);
    decision.row2 = factsOf(table2, row2, side2.compared, side2.comparedNames, side2.identifiers,
                            side2.identifierNames);
    return decision;
}

// Binary search needs `refused` sorted, which thatApply does before returning. Pairs are compared
// as (table-1 row, table-2 row).
bool DecisionsToApply::refuses(const SuggestedPair& pair) const {
    return std::binary_search(refused.begin(), refused.end(), std::pair(pair.row1, pair.row2));
}

/// The decisions for this run's fields by the key of their table-1 row, for the questions.
struct DecisionReplay::Lookup {
    // The values are indices into decisions_. Decisions for other fields are never entered.
    std::unordered_map<std::string, std::vector<size_t>, SeededTextHash> byRow1;
};

// answeredQuestion_ is sized from decisions_, which the language allows only if decisions_ is
// declared before it in the class.
DecisionReplay::DecisionReplay(const DecisionList& decisions, DecisionFields fields)
    : fields_(std::move(fields)), decisions_(decisions.all()),
      answeredQuestion_(decisions_.size(), false), lookup_(std::make_unique<Lookup>()) {
    // This reads fields_, not the parameter, since the parameter has already been moved into
    // fields_.
    const SideFields side1 = sideOf(fields_, Side::Table1);
    for (size_t i = 0; i < decisions_.size(); ++i) {
        if (forTheseFields(decisions_[i], fields_)) {
            lookup_->byRow1[sideKey(decisions_[i].row1, side1)].push_back(i);
        }
    }
}

DecisionReplay::~DecisionReplay() = default;

// The returned function keeps `this` and references to both tables, so the replay and both tables
// must outlive it. The captured sides also refer into fields_.
ResolveAmbiguity DecisionReplay::resolver(const TableGrid& table1, const TableGrid& table2,
                                          ResolveAmbiguity otherwise) {
    // The sides are made once: a large merge asks thousands of questions.
    return [this, &table1, &table2, side1 = sideOf(fields_, Side::Table1),
            side2 = sideOf(fields_, Side::Table2),
            otherwise = std::move(otherwise)](int table1Row, std::span<const int> candidates,
                                              QuestionNumber question) -> std::optional<int> {
        // The table-1 row may be keyed on its identifiers or on its compared values, as each
        // decision recorded it.
        std::vector<size_t> found;
        // Identifier columns are looked up first, then compared columns. An empty column set is
        // skipped, because its key would be empty and could match unrelated decisions.
        for (const std::vector<int>* columns : {&side1.identifiers, &side1.compared}) {
            if (columns->empty()) {
                continue;
            }
            const auto at = lookup_->byRow1.find(keyOfCells(table1, table1Row, *columns));
            if (at == lookup_->byRow1.end()) {
                continue;
            }
            for (const size_t i : at->second) {
                const RowFacts& row1 = decisions_[i].row1;
                const bool byIdentifiers = keyedByIdentifiers(row1, side1);
                // A decision is taken only in the pass that matches its own keying. A
                // compared-value key that happens to equal an identifier key is never taken, and
                // no decision is added twice.
                const bool keyMatches = byIdentifiers == (columns == &side1.identifiers);
                if (keyMatches && (!byIdentifiers || sameNames(row1, table1, table1Row, side1))) {
                    found.push_back(i);
                }
            }
        }
        std::optional<size_t> chosenDecision;
        std::optional<int> chosen;
        bool several = false;
        std::vector<size_t> refusals;
        size_t refusedCandidates = 0;
        // A candidate must give the recorded table-2 key under the decision's own keying. When
        // keyed by identifiers, its names must also read as the recorded ones.
        for (const int candidate : candidates) {
            bool refused = false;
            for (const size_t i : found) {
                const RowFacts& row2 = decisions_[i].row2;
                const bool byIdentifiers = keyedByIdentifiers(row2, side2);
                const std::string key = keyOfCells(
                    table2, candidate, byIdentifiers ? side2.identifiers : side2.compared);
                if (key != sideKey(row2, side2) ||
                    (byIdentifiers && !sameNames(row2, table2, candidate, side2))) {
                    continue;
                }
                if (decisions_[i].verdict == Verdict::SamePerson) {
                    // Only an answer to a question answers one again: a pair made after the
                    // merge (by hand, a suggestion) is made again after it, where it was, so
                    // that the replayed tables are the same row for row.
                    if (decisions_[i].how != DecidedBy::Question) {
                        continue;
                    }
                    // Two decisions pointing to the same candidate are still one answer. Only
                    // different candidates make the answer ambiguous, and then the question goes
                    // on to `otherwise`.
                    several = several || (chosen && *chosen != candidate);
                    chosen = candidate;
                    chosenDecision = i;
                } else {
                    // refusedCandidates counts candidates with at least one refusal, not refusals:
                    // two refusals on one candidate count once.
                    refused = true;
                    refusals.push_back(i);
                }
            }
            refusedCandidates += refused ? 1 : 0;
        }
        // One agreed candidate is the answer, even when other candidates were refused. The
        // decision is marked so that thatApply does not apply it a second time.
        if (chosen && !several) {
            answeredQuestion_[*chosenDecision] = true;
            ++answers_;
            return chosen;
        }
        // When no candidate was chosen and every candidate was refused, the question is answered
        // with no row. Each refusal used here is marked as spent.
        if (!chosen && refusedCandidates == candidates.size()) {
            for (const size_t i : refusals) {
                answeredQuestion_[i] = true;
            }
            ++answers_;
            return std::nullopt;
        }
        // An empty `otherwise` leaves the question unanswered.
        return otherwise ? otherwise(table1Row, candidates, question) : std::nullopt;
    };
}

// Decisions already spent on questions are skipped. The rest are looked up in the unmerged tables,
// in the order they were added.
DecisionsToApply DecisionReplay::thatApply(const TableGrid& unmerged1,
                                           const TableGrid& unmerged2) const {
    const SideFields side1 = sideOf(fields_, Side::Table1);
    const SideFields side2 = sideOf(fields_, Side::Table2);
    std::vector<std::string> wanted1;
    std::vector<std::string> wanted2;
    // The wanted keys are pushed in the same order and under the same test as the loop below.
    // wantedAt can then pick each decision's keys without storing an index.
    for (size_t i = 0; i < decisions_.size(); ++i) {
        if (!answeredQuestion_[i] && forTheseFields(decisions_[i], fields_)) {
            wanted1.push_back(keyOfValues(decisions_[i].row1.compared));
            wanted2.push_back(keyOfValues(decisions_[i].row2.compared));
        }
    }
    const RowIndex index1(unmerged1, side1, wanted1);
    const RowIndex index2(unmerged2, side2, wanted2);
    DecisionsToApply toApply;
    DecisionCounts& counts = toApply.counts;
    counts.answers = answers_;
    counts.unusableIdentifiers1 = index1.unusableIdentifiers();
    counts.unusableIdentifiers2 = index2.unusableIdentifiers();
    // These vectors are indexed by row number, with row 0 unused, and mark rows already given to a
    // merge by an earlier decision.
    std::vector<bool> taken1(static_cast<size_t>(unmerged1.rowCount()), false);
    std::vector<bool> taken2(static_cast<size_t>(unmerged2.rowCount()), false);
    size_t wantedAt = 0; // the place of a decision's keys among the wanted ones
    for (size_t i = 0; i < decisions_.size(); ++i) {
        if (answeredQuestion_[i]) {
            continue;
        }
        const Decision& decision = decisions_[i];
        if (!forTheseFields(decision, fields_)) {
            ++counts.otherFields;
            continue;
        }
        const RowIndex::Found found1 = index1.find(decision.row1, wanted1[wantedAt]);
        const RowIndex::Found found2 = index2.find(decision.row2, wanted2[wantedAt]);
        ++wantedAt;
        using Outcome = RowIndex::Outcome;
        // If either side is renamed, nothing is applied for the pair and only one text is
        // reported. Table 1 is reported when both sides are renamed.
        if (found1.outcome == Outcome::Renamed || found2.outcome == Outcome::Renamed) {
            const bool first = found1.outcome == Outcome::Renamed;
            const RowIndex& index = first ? index1 : index2;
            counts.renamed.push_back(renamedText(first ? decision.row1 : decision.row2,
                                                 index.table(), first ? found1.row : found2.row,
                                                 index.side()));
            continue;
        }
        // NotFound also covers keys found on several rows, which the warning calls rows "en
        // double".
        if (found1.outcome != Outcome::Found || found2.outcome != Outcome::Found) {
            ++counts.noLongerApply;
            continue;
        }
        const auto at1 = static_cast<size_t>(found1.row);
        const auto at2 = static_cast<size_t>(found2.row);
        // A refusal is kept even when its rows are already merged, and it takes neither row.
        if (decision.verdict == Verdict::DifferentPeople) {
            toApply.refused.emplace_back(found1.row, found2.row);
            ++counts.refusals;
            continue;
        }
        // The earliest decision that reaches a row merges it. A later one on the same row counts
        // as no longer applying.
        if (taken1[at1] || taken2[at2]) {
            ++counts.noLongerApply;
            continue;
        }
        taken1[at1] = true;
        taken2[at2] = true;
        toApply.pairs.push_back({found1.row, found2.row, 100, {}});
        ++counts.merges;
    }
    // The sort is required because refuses() searches `refused` with binary search.
    std::sort(toApply.refused.begin(), toApply.refused.end());
    return toApply;
}

// Only the pairs are handed to the history, and its result is returned as it is. Refusals act only
// through refuses().
int ApplyDecisions(ResultHistory& history, const DecisionsToApply& toApply,
                   const std::vector<FieldItem>& items1, const std::vector<FieldItem>& items2) {
    return history.mergeSuggestedPairs(toApply.pairs, items1, items2);
}

std::vector<std::string> DecisionWarnings(const DecisionsRead& read, const DecisionCounts& counts) {
    std::vector<std::string> warnings;
    // One takes the singular form and every other number the plural, so zero reads "0 lignes".
    const auto count = [](int n, const char* one, const char* many) {
        return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    std::vector<std::string> skipped;
    // read.lines counts every decision line, readable or not, since none of a newer file is taken.
    if (read.newerVersion > 0) {
        skipped.push_back(count(read.lines, "ligne", "lignes") +
                          " d'une version plus r\u00e9cente (" + std::to_string(read.newerVersion) +
                          ")");
    }
    if (!read.damagedLines.empty()) {
        skipped.push_back(count(static_cast<int>(read.damagedLines.size()),
                                "ligne ab\u00eem\u00e9e", "lignes ab\u00eem\u00e9es"));
    }
    if (counts.otherFields > 0) {
        skipped.push_back(count(counts.otherFields, "d\u00e9cision pour d'autres champs",
                                "d\u00e9cisions pour d'autres champs"));
    }
    // The not-a-decisions-file warning comes first, followed by the skipped ones joined into a
    // single line with commas.
    if (read.notDecisions) {
        warnings.emplace_back("ce n'est pas un fichier de d\u00e9cisions : rien n'en est repris, "
                              "et il n'est pas r\u00e9\u00e9crit");
    }
    if (!skipped.empty()) {
        std::string line = "d\u00e9cisions ignor\u00e9es : ";
        for (size_t i = 0; i < skipped.size(); ++i) {
            line += (i > 0 ? ", " : "") + skipped[i];
        }
        warnings.push_back(line);
    }
    if (counts.noLongerApply > 0) {
        warnings.push_back(count(counts.noLongerApply, "d\u00e9cision ne s'applique plus",
                                 "d\u00e9cisions ne s'appliquent plus") +
                           " (lignes introuvables ou en double)");
    }
    if (!counts.renamed.empty()) {
        std::string line =
            count(static_cast<int>(counts.renamed.size()), "identifiant revient sous un autre nom",
                  "identifiants reviennent sous un autre nom") +
            ", rien n'est appliqu\u00e9 pour eux :";
        // Each renamed pair goes on its own indented line under the count.
        for (const std::string& renamed : counts.renamed) {
            line += "\n  " + renamed;
        }
        warnings.push_back(line);
    }
    // Table 1 is reported before table 2, and the verb agrees with the count ("a" or "ont").
    for (const auto& [n, table] : {std::pair{counts.unusableIdentifiers1, "1"},
                                   std::pair{counts.unusableIdentifiers2, "2"}}) {
        if (n > 0) {
            warnings.push_back(count(n, "ligne", "lignes") + " de la table " + table +
                               (n == 1 ? " a" : " ont") +
                               " un identifiant vide ou r\u00e9p\u00e9t\u00e9 : il ne sert pas "
                               "de cl\u00e9");
        }
    }
    return warnings;
}
