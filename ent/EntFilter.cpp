#include "ent/EntFilter.h"

#include "table/DeletionMask.h"
#include "table/StringIds.h"

#include <string_view>
#include <vector>

namespace {

// Columns of the export that the passes read.
constexpr int kUidColumn = 2;
constexpr int kProfileColumn = 4;
constexpr int kFirstNameColumn = 5;
constexpr int kLastNameColumn = 6;
constexpr int kConnectionColumn = 8;
constexpr int kGuardian1Column = 10;
constexpr int kGuardian2Column = 11;

constexpr std::string_view kTeacher = "Enseignant";
constexpr std::string_view kStaff = "Personnel";
constexpr std::string_view kPupil = "Eleve";
constexpr std::string_view kTutor = "Tuteur";
constexpr std::string_view kUsedAccount = ">>>>";

bool keepsProfile(EntProfile profile, std::string_view text) {
    switch (profile) {
    case EntProfile::None:
        return true;
    case EntProfile::Teachers:
        return text == kTeacher;
    case EntProfile::NonTeachingStaff:
        return text == kStaff;
    case EntProfile::TeachersAndStaff:
        return text == kTeacher || text == kStaff;
    case EntProfile::Pupils:
        return text == kPupil;
    case EntProfile::Tutors:
        return text == kTutor;
    }
    return true;
}

// Every pass below walks from the last row up: a deletion only moves rows already examined, so
// each row is judged as it was read, and the marked rows are removed in one compaction.

void profilePass(TableGrid& grid, EntProfile profile, int maximum, LoadFeedback& progress) {
    DeletionMask remove(grid);
    for (int r = grid.rowCount() - 1; r >= 1; --r) {
        progress.progressPosition(maximum - r);
        remove.mark(r, !keepsProfile(profile, grid.cell(kProfileColumn, r)));
    }
    grid.deleteRows(remove.rows());
}

void linkTutors(TableGrid& grid, int maximum, LoadFeedback& progress) {
    const int first = grid.colCount();
    grid.setColCount(first + 3);
    grid.setCell(first, 0, "Nom eleve");
    grid.setCell(first + 1, 0, "Pr\xE9nom eleve"); // Prénom eleve
    grid.setCell(first + 2, 0, "UID eleve");

    auto isProfile = [&](int row, std::string_view profile) {
        return grid.cell(kProfileColumn, row) == profile;
    };
    auto lists = [&](int pupil, std::string_view uid) {
        return grid.cell(kGuardian1Column, pupil) == uid ||
               grid.cell(kGuardian2Column, pupil) == uid;
    };

    // Each tutor kept, with its pupil's row; whether any row holds text past the last column.
    std::vector<int> pupilOf(static_cast<size_t>(grid.rowCount()), -1);
    DeletionMask remove(grid);
    size_t keptRows = 0;
    bool textPastColumns = false;
    for (int r = grid.rowCount() - 1; r >= 1; --r) {
        progress.progressPosition(maximum - r);
        textPastColumns = textPastColumns || grid.row(r).size() > static_cast<size_t>(first);
        if (!isProfile(r, kTutor)) {
            remove.mark(r);
            continue;
        }
        const std::string_view uid = grid.cell(kUidColumn, r);
        int pupil = -1;
        if (isProfile(r - 1, kPupil) && lists(r - 1, uid)) {
            pupil = r - 1;
        } else if (r >= 2 && isProfile(r - 2, kPupil) && isProfile(r - 1, kTutor) &&
                   lists(r - 2, uid)) {
            pupil = r - 2;
        }
        if (pupil < 0) {
            remove.mark(r);
            continue;
        }
        pupilOf[static_cast<size_t>(r)] = pupil;
        ++keptRows;
    }

    // The tutor's row is rebuilt once with its pupil's three cells in the new columns.
    RowBuilder builder;
    auto buildTutorRow = [&](int r, RowBuilder& out) {
        const RowCells& tutor = grid.row(r);
        const RowCells& child = grid.row(pupilOf[static_cast<size_t>(r)]);
        out.addCells(tutor, 0, static_cast<size_t>(first));
        out.add(child.cell(kLastNameColumn));
        out.add(child.cell(kFirstNameColumn));
        out.add(child.cell(kUidColumn));
        out.addCells(tutor, static_cast<size_t>(first) + 3, tutor.size());
    };
    if (textPastColumns) {
        // Text past the last columns stays on its row index when rows are deleted: the tutor
        // rows are rebuilt where they are, then the others deleted.
        for (int r = grid.rowCount() - 1; r >= 1; --r) {
            if (!remove.marked(r)) {
                builder.clear();
                buildTutorRow(r, builder);
                grid.setRow(r, builder);
            }
        }
        grid.deleteRows(remove.rows());
        return;
    }
    // Otherwise the tutors kept are laid out anew in one copy, the other rows left empty at the
    // bottom, where the row count then drops them.
    std::vector<int> order;
    order.reserve(static_cast<size_t>(grid.rowCount() - 1));
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (!remove.marked(r)) {
            order.push_back(r);
        }
    }
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (remove.marked(r)) {
            order.push_back(r);
        }
    }
    const auto kept = static_cast<int>(keptRows);
    grid.rewriteRowsInOrder(order, [&](int place, const RowCells& row, RowBuilder& out) {
        if (place <= kept) {
            (void)row;
            buildTutorRow(order[static_cast<size_t>(place - 1)], out);
        }
    });
    grid.setRowCount(kept + 1);
}

void connectionPass(TableGrid& grid, EntConnection connection, LoadFeedback& progress) {
    const int maximum = grid.rowCount();
    progress.progressMaximum(maximum);
    progress.progressShow();
    DeletionMask remove(grid);
    for (int r = grid.rowCount() - 1; r >= 1; --r) {
        progress.progressPosition(maximum - r);
        const bool used = grid.cell(kConnectionColumn, r).starts_with(kUsedAccount);
        remove.mark(r, connection == EntConnection::NeverConnected ? used : !used);
    }
    grid.deleteRows(remove.rows());
}

void duplicatePass(TableGrid& grid) {
    // Going down, the first row of each identifier stays and every later one goes. An account
    // without an identifier repeats nobody: every one of them stays.
    StringIds seen(static_cast<size_t>(grid.rowCount()));
    DeletionMask remove(grid);
    for (int r = 1; r < grid.rowCount(); ++r) {
        const std::string_view uid = grid.cell(kUidColumn, r);
        remove.mark(r, !uid.empty() && !seen.insert(uid).second);
    }
    grid.deleteRows(remove.rows());
}

} // namespace

void FilterEntTable(TableGrid& grid, const EntFilterSettings& settings, LoadFeedback& progress) {
    const int maximum = grid.rowCount();
    progress.progressMaximum(maximum);
    progress.progressShow();
    if (settings.Profile == EntProfile::Tutors && settings.LinkTutors) {
        linkTutors(grid, maximum, progress);
    } else if (settings.Profile != EntProfile::None) {
        profilePass(grid, settings.Profile, maximum, progress);
    }
    if (settings.Connection != EntConnection::All) {
        connectionPass(grid, settings.Connection, progress);
    }
    if (settings.RemoveDuplicateUids) {
        duplicatePass(grid);
    }
}
