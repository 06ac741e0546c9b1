// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of a plan through sort orders that need neither table's order: table 2's rows
// grouped by key, and table 1's keys looked up in those groups, so that both can be done while
// the tables are still being sorted. For the core's own pipelines; a caller that only plans
// passes threads in PlanOptions instead.
#pragma once

#include "merge/MergeRun.h"

#include <memory>

class CandidateIndex;

/// Table 2's rows grouped by key, for PlanMerge through sort orders: the part of a plan that
/// needs neither table's order, so that it can be built while the tables are still being
/// sorted. Reads the inputs' table 2 and key settings, which must stay unchanged until planned.
class Table2Groups {
public:
    explicit Table2Groups(const MergeInputs& inputs);
    Table2Groups(Table2Groups&&) noexcept;
    Table2Groups& operator=(Table2Groups&&) noexcept;
    ~Table2Groups();

private:
    friend class MergeLookups;
    friend MergePlan PlanMerge(const MergeInputs&, const PlanOptions&);
    /// throughOrders: the keys read as the sort writes cells, else as they are stored.
    Table2Groups(const MergeInputs& inputs, bool throughOrders);
    std::unique_ptr<CandidateIndex> index_;
};

/// Table 1's rows looked up in table 2's groups, for PlanMerge through sort orders: like the
/// groups, this needs neither table's order, so the threads that sort can help once they are
/// done. The lookups are cut into slices that whichever thread calls help() takes in turn; each
/// slice writes only its own rows, so the plan is the same whoever helped. The inputs must stay
/// unchanged until planned (a sort only reads them).
class MergeLookups {
public:
    MergeLookups(const MergeInputs& inputs, Table2Groups table2Groups);
    MergeLookups(MergeLookups&&) noexcept;
    MergeLookups& operator=(MergeLookups&&) noexcept;
    ~MergeLookups();
    /// Looks up slices nobody has taken yet until none is left; any number of threads may help
    /// at once. A failure is thrown to the helper it happened to, and the plan then refuses to
    /// be made.
    void help();

    struct Work;

private:
    explicit MergeLookups(std::unique_ptr<Work> work);
    friend MergePlan PlanMerge(const MergeInputs&, const PlanOptions&);
    std::unique_ptr<Work> work_;
};
