// SPDX-License-Identifier: GPL-3.0-or-later
// The weights of the suggestions: for each compared or shared field, how likely each level of
// agreement is between two rows of one person (m) and between two rows of two people (u),
// learned from the candidate pairs of the two tables at hand by expectation-maximisation, and
// the share of true pairs among them. A pair's weight is the sum of its fields' log-ratios; its
// score, the probability in per cent that its two rows are one person.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace suggest {

/// What a field of the model compares.
enum class FieldKind : uint8_t { Name, Date, Group, Code, Order };

/// Levels of a date: from the same text to another day; Missing when either is empty.
enum class DateLevel : uint8_t { Same, OtherForm, DayMonthSwapped, OneDigit, Different, Missing };
/// Levels of a class or an identifier.
enum class ValueLevel : uint8_t { Same, Different, Missing };
/// Levels of the order of the name fields: as they stand, or exchanged.
enum class OrderLevel : uint8_t { Straight, Swapped };

inline constexpr int kMaxModelFields = 8;
inline constexpr int kMaxLevels = 9;

/// A pair's levels, one per field, in the model's field order.
using Pattern = std::array<uint8_t, kMaxModelFields>;

/// The levels a field of this kind has, and the one that says nothing (none for the order).
[[nodiscard]] int levelCount(FieldKind kind);
[[nodiscard]] int missingLevel(FieldKind kind);

/// How two dates (calendar days, 0 for none) and their texts agree.
[[nodiscard]] DateLevel dateLevel(int day1, int day2, bool sameText);

/// How the learning went.
enum class Learning : uint8_t {
    Learned,      ///< learned from the tables
    TooFew,       ///< too few rows to learn from: the starting weights
    NotConverged, ///< stopped at its bound of rounds: the starting weights kept
    Implausible,  ///< what it learned reads agreement as a sign of two people: starting weights
    NamesOnly,    ///< nothing but names to learn from: families blur them, the starting weights
    Fixed,        ///< not asked to learn
};

class MatchModel {
public:
    explicit MatchModel(std::vector<FieldKind> fields);

    /// Learns the weights from the candidate pairs' patterns, each counted `counts` times, the
    /// starting prior from the rows expected to pair; keeps the starting ones when not
    /// `allowed` or when the smaller table has under 50 rows (`fewestRows`).
    void learn(const std::vector<Pattern>& patterns, const std::vector<double>& counts,
               double expectedPairs, int fewestRows, bool allowed);

    /// Gives no weight to a field whose level is the same for every candidate pair: it tells
    /// nothing.
    void silence(int field) { silent_[static_cast<size_t>(field)] = true; }

    /// Starts a name field as one holding a whole name (surname and first names together): two
    /// people rarely agree on all of it, so its agreement weighs as much as two fields'.
    void holdsWholeNames(int field);

    /// The weight, in bits, of a field's level (0 for a missing value or a silent field).
    [[nodiscard]] double weight(int field, int level) const;
    /// The prior log-odds, in bits.
    [[nodiscard]] double priorWeight() const;
    /// The probability, 0 to 1, of a pair whose weights sum to `weights` bits, prior left out.
    [[nodiscard]] double probability(double weights) const;

    [[nodiscard]] Learning learning() const { return learning_; }
    [[nodiscard]] int rounds() const { return rounds_; }
    [[nodiscard]] const std::vector<FieldKind>& fields() const { return fields_; }

private:
    void start(double expectedPairs, double candidatePairs);
    [[nodiscard]] bool plausible() const;

    std::vector<FieldKind> fields_;
    std::vector<std::array<double, kMaxLevels>> m_;
    std::vector<std::array<double, kMaxLevels>> u_;
    std::vector<bool> silent_;
    std::vector<bool> wholeNames_;
    double prior_ = 0.01;
    Learning learning_ = Learning::Fixed;
    int rounds_ = 0;
};

/// A weight in marks a reader takes in at a glance: "+++" to "---", "=" for next to none.
[[nodiscard]] std::string weightMarks(double bits);

} // namespace suggest
