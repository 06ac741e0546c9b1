// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/SuggestModel.h"

#include "merge/SuggestCosts.h"

#include <algorithm>
#include <cmath>

namespace suggest {

namespace {

// Starting values, reviewed by hand, of m and u for each level among candidate pairs (rows
// that already share a word of their names, so that agreeing names are common among two people
// too). They are the model of a table too small to learn from.
struct Start {
    std::array<double, kMaxLevels> m;
    std::array<double, kMaxLevels> u;
};
// Exact, Variant, Compound, Initial, OneEdit, TwoEdits, VowelEdit, Different
constexpr Start kNameStart{{0.85, 0.05, 0.025, 0.002, 0.04, 0.008, 0.01, 0.015},
                           {0.10, 0.01, 0.04, 0.005, 0.05, 0.02, 0.05, 0.725}};
// Same, OtherForm, DayMonthSwapped, OneDigit, Different
// The same for a field holding the whole name: among two people sharing a word of it, the whole
// of it rarely agrees, nor does it to one slip.
constexpr Start kWholeNameStart{{0.80, 0.05, 0.03, 0.002, 0.08, 0.02, 0.01, 0.008},
                                {0.01, 0.002, 0.02, 0.005, 0.01, 0.01, 0.02, 0.923}};
constexpr Start kDateStart{{0.90, 0.03, 0.01, 0.03, 0.03}, {0.01, 0.002, 0.0005, 0.01, 0.9775}};
constexpr Start kGroupStart{{0.85, 0.15}, {0.25, 0.75}};
constexpr Start kCodeStart{{0.95, 0.05}, {0.001, 0.999}};
// Names agreeing once exchanged prove no more than names agreeing as they stand: their levels
// already say how well they agree.
constexpr Start kOrderStart{{0.95, 0.05}, {0.95, 0.05}};

// Tables with fewer rows than this on a side keep the starting values: too little to learn.
constexpr int kFewestRowsToLearn = 50;
constexpr int kMostRounds = 200;
constexpr double kSettled = 1e-6;
// No level is ever certain either way: a probability stays within these bounds, a weight within
// about 13 bits.
constexpr double kLeast = 1e-4;
constexpr double kLeastPrior = 1e-4;
constexpr double kMostPrior = 0.9;
// Before learning, no more than one candidate pair in two is taken for one person: on a table of
// a few rows the expected count says little, and names alone must not decide.
constexpr double kMostStartingPrior = 0.5;

const Start& startOf(FieldKind kind) {
    switch (kind) {
    case FieldKind::Name:
        return kNameStart;
    case FieldKind::Date:
        return kDateStart;
    case FieldKind::Group:
        return kGroupStart;
    case FieldKind::Code:
        return kCodeStart;
    case FieldKind::Order:
        break;
    }
    return kOrderStart;
}

void normalise(std::array<double, kMaxLevels>& p, int levels, int missing) {
    double sum = 0;
    for (int l = 0; l < levels; ++l) {
        if (l != missing) {
            p[static_cast<size_t>(l)] = std::max(p[static_cast<size_t>(l)], kLeast);
            sum += p[static_cast<size_t>(l)];
        }
    }
    for (int l = 0; l < levels; ++l) {
        if (l != missing) {
            p[static_cast<size_t>(l)] /= sum;
        }
    }
}

} // namespace

int levelCount(FieldKind kind) {
    switch (kind) {
    case FieldKind::Name:
        return 9;
    case FieldKind::Date:
        return 6;
    case FieldKind::Group:
    case FieldKind::Code:
        return 3;
    case FieldKind::Order:
        break;
    }
    return 2;
}

int missingLevel(FieldKind kind) {
    return kind == FieldKind::Order ? -1 : levelCount(kind) - 1;
}

DateLevel dateLevel(int day1, int day2, bool sameText) {
    if (day1 == 0 || day2 == 0) {
        return DateLevel::Missing;
    }
    if (day1 == day2) {
        return sameText ? DateLevel::Same : DateLevel::OtherForm;
    }
    // Another year is another person (a sister, a namesake), whatever the digits.
    if (day1 / 10000 != day2 / 10000) {
        return DateLevel::Different;
    }
    if ((day1 / 100) % 100 == day2 % 100 && day1 % 100 == (day2 / 100) % 100) {
        return DateLevel::DayMonthSwapped;
    }
    int differing = 0;
    for (int a = day1, b = day2; a > 0 || b > 0; a /= 10, b /= 10) {
        differing += a % 10 != b % 10 ? 1 : 0;
    }
    return differing == 1 ? DateLevel::OneDigit : DateLevel::Different;
}

MatchModel::MatchModel(std::vector<FieldKind> fields)
    : fields_(std::move(fields)), m_(fields_.size()), u_(fields_.size()),
      silent_(fields_.size(), false), wholeNames_(fields_.size(), false) {
    start(0, 0);
}

void MatchModel::holdsWholeNames(int field) {
    wholeNames_[static_cast<size_t>(field)] = true;
    start(0, 0);
}

void MatchModel::start(double expectedPairs, double candidatePairs) {
    for (size_t k = 0; k < fields_.size(); ++k) {
        const Start& s = wholeNames_[k] ? kWholeNameStart : startOf(fields_[k]);
        m_[k] = s.m;
        u_[k] = s.u;
    }
    prior_ = candidatePairs > 0
                 ? std::clamp(expectedPairs / candidatePairs, kLeastPrior, kMostStartingPrior)
                 : 0.05;
}

void MatchModel::learn(const std::vector<Pattern>& patterns, const std::vector<double>& counts,
                       double expectedPairs, int fewestRows, bool allowed) {
    double candidatePairs = 0;
    for (const double n : counts) {
        candidatePairs += n;
    }
    start(expectedPairs, candidatePairs);
    if (!allowed) {
        learning_ = Learning::Fixed;
        return;
    }
    if (fewestRows < kFewestRowsToLearn || patterns.empty()) {
        learning_ = Learning::TooFew;
        return;
    }
    // Names alone cannot tell a person from a family: two sisters agree on their surname as one
    // pupil's two rows do. Learning needs a field of another kind that a family does not share.
    bool beyondNames = false;
    for (size_t k = 0; k < fields_.size(); ++k) {
        beyondNames = beyondNames || (!silent_[k] && fields_[k] != FieldKind::Name &&
                                      fields_[k] != FieldKind::Order);
    }
    if (!beyondNames) {
        learning_ = Learning::NamesOnly;
        return;
    }
    const auto startM = m_;
    const auto startU = u_;
    const double startPrior = prior_;
    const size_t fieldCount = fields_.size();
    std::vector<double> posterior(patterns.size());
    for (rounds_ = 1; rounds_ <= kMostRounds; ++rounds_) {
        // Expectation: each pattern's probability of being one person.
        double matched = 0;
        for (size_t i = 0; i < patterns.size(); ++i) {
            double bits = priorWeight();
            for (size_t k = 0; k < fieldCount; ++k) {
                bits += weight(static_cast<int>(k), patterns[i][k]);
            }
            posterior[i] = 1.0 / (1.0 + std::exp2(-bits));
            matched += posterior[i] * counts[i];
        }
        // Maximisation: the levels' shares among the pairs weighted by it.
        double moved = 0;
        for (size_t k = 0; k < fieldCount; ++k) {
            const int levels = levelCount(fields_[k]);
            const int missing = missingLevel(fields_[k]);
            std::array<double, kMaxLevels> m{};
            std::array<double, kMaxLevels> u{};
            for (size_t i = 0; i < patterns.size(); ++i) {
                const int l = patterns[i][k];
                if (l != missing) {
                    m[static_cast<size_t>(l)] += posterior[i] * counts[i];
                    u[static_cast<size_t>(l)] += (1 - posterior[i]) * counts[i];
                }
            }
            normalise(m, levels, missing);
            normalise(u, levels, missing);
            for (int l = 0; l < levels; ++l) {
                if (l != missing) {
                    const auto at = static_cast<size_t>(l);
                    moved =
                        std::max({moved, std::abs(m[at] - m_[k][at]), std::abs(u[at] - u_[k][at])});
                }
            }
            if (missing >= 0) {
                m[static_cast<size_t>(missing)] = 0;
                u[static_cast<size_t>(missing)] = 0;
            }
            m_[k] = m;
            u_[k] = u;
        }
        const double prior = std::clamp(matched / candidatePairs, kLeastPrior, kMostPrior);
        moved = std::max(moved, std::abs(prior - prior_));
        prior_ = prior;
        if (moved < kSettled) {
            break;
        }
    }
    if (rounds_ > kMostRounds || !plausible()) {
        learning_ = rounds_ > kMostRounds ? Learning::NotConverged : Learning::Implausible;
        m_ = startM;
        u_ = startU;
        prior_ = startPrior;
        return;
    }
    learning_ = Learning::Learned;
}

bool MatchModel::plausible() const {
    // Differing names and days are signs of two people, and an agreeing day of one: a model
    // that learned the reverse found families or classes rather than people. Agreeing names may
    // be nearly as common among two people of one family as among one person's two rows (the
    // rows of one person the exact merge left over differ somewhere), but never a clear sign of
    // two people. Some agreement must count for one person by at least a bit: a model where none
    // does took every candidate pair for one person, or none. A level no candidate pair shows
    // proves nothing either way.
    constexpr double kSeen = 10 * kLeast;
    double strongest = 0;
    for (size_t k = 0; k < fields_.size(); ++k) {
        if (silent_[k]) {
            continue;
        }
        const auto& m = m_[k];
        const auto& u = u_[k];
        if (fields_[k] == FieldKind::Name) {
            const auto different = static_cast<size_t>(NameLevel::Different);
            const double exact = weight(static_cast<int>(k), 0);
            if ((u[different] > kSeen && m[different] >= u[different]) || exact < -1) {
                return false;
            }
            strongest = std::max(strongest, exact);
        } else if (fields_[k] == FieldKind::Date) {
            const auto different = static_cast<size_t>(DateLevel::Different);
            const double agreeM = m[0] + m[1];
            const double agreeU = u[0] + u[1];
            // A day both rows agree on is the surest sign there is: a model where it counts for
            // less than a bit split the pairs on something else.
            if (agreeM < 2 * agreeU || (u[different] > kSeen && m[different] >= u[different])) {
                return false;
            }
            strongest = std::max(strongest, std::log2(agreeM / std::max(agreeU, kLeast)));
        }
    }
    return strongest >= 1;
}

double MatchModel::weight(int field, int level) const {
    const auto k = static_cast<size_t>(field);
    if (silent_[k] || level == missingLevel(fields_[k])) {
        return 0;
    }
    const auto l = static_cast<size_t>(level);
    return std::log2(std::max(m_[k][l], kLeast) / std::max(u_[k][l], kLeast));
}

double MatchModel::priorWeight() const {
    return std::log2(prior_ / (1 - prior_));
}

double MatchModel::probability(double weights) const {
    return 1.0 / (1.0 + std::exp2(-(priorWeight() + weights)));
}

std::string weightMarks(double bits) {
    if (bits >= 6) {
        return "+++";
    }
    if (bits >= 3) {
        return "++";
    }
    if (bits >= 1) {
        return "+";
    }
    if (bits > -1) {
        return "=";
    }
    if (bits > -3) {
        return "-";
    }
    return bits > -6 ? "--" : "---";
}

} // namespace suggest
