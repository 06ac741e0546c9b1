// SPDX-License-Identifier: GPL-3.0-or-later
// The ENT passes applied literally: every row examined in turn and every deletion made at once,
// so each row is judged on the grid as the earlier deletions left it. The tests and the fuzz
// target hold the one-pass filter to it, progress reports included.
#pragma once

#include "ent/EntFilter.h"
#include "files/LoadFeedback.h"
#include "table/TableGrid.h"

#include <string>
#include <string_view>

/// Deletes one row: DeleteGridRow, or DeleteRowCellByCell so that a comparison does not lean on
/// the grid's own bulk row removal.
using DeleteRow = void (*)(TableGrid&, int);

/// Deletes a row by moving every cell below it up one row, then dropping the last row.
inline void DeleteRowCellByCell(TableGrid& grid, int row) {
    for (int r = row; r + 1 < grid.rowCount(); ++r) {
        for (int c = 0; c < grid.colCount(); ++c) {
            grid.setCell(c, r, std::string(grid.cell(c, r + 1)));
        }
    }
    grid.setRowCount(grid.rowCount() - 1);
}

/// Whether the profile pass keeps a row with this profile text.
inline bool KeptByProfile(EntProfile profile, std::string_view text) {
    switch (profile) {
    case EntProfile::None:
        return true;
    case EntProfile::Teachers:
        return text == "Enseignant";
    case EntProfile::NonTeachingStaff:
        return text == "Personnel";
    case EntProfile::TeachersAndStaff:
        return text == "Enseignant" || text == "Personnel";
    case EntProfile::Pupils:
        return text == "Eleve";
    case EntProfile::Tutors:
        return text == "Tuteur";
    }
    return true;
}

/// The passes in their order, in place, reporting progress as the filter does.
inline void FilterEntByHand(TableGrid& grid, const EntFilterSettings& settings,
                            LoadFeedback& progress, DeleteRow deleteRow) {
    const int m = grid.rowCount();
    progress.progressMaximum(m);
    progress.progressShow();
    if (settings.Profile == EntProfile::Tutors && settings.LinkTutors) {
        const int first = grid.colCount();
        grid.setColCount(first + 3);
        grid.setCell(first, 0, "Nom eleve");
        grid.setCell(first + 1, 0, "Pr\xE9nom eleve"); // Prénom eleve
        grid.setCell(first + 2, 0, "UID eleve");
        for (int r = grid.rowCount() - 1; r >= 1; --r) {
            progress.progressPosition(m - r);
            if (grid.cell(4, r) != "Tuteur") {
                deleteRow(grid, r);
                continue;
            }
            const std::string uid(grid.cell(2, r));
            auto lists = [&](int p) { return grid.cell(10, p) == uid || grid.cell(11, p) == uid; };
            int pupil = -1;
            if (grid.cell(4, r - 1) == "Eleve" && lists(r - 1)) {
                pupil = r - 1;
            } else if (r >= 2 && grid.cell(4, r - 2) == "Eleve" &&
                       grid.cell(4, r - 1) == "Tuteur" && lists(r - 2)) {
                pupil = r - 2;
            }
            if (pupil < 0) {
                deleteRow(grid, r);
                continue;
            }
            grid.setCell(first, r, std::string(grid.cell(6, pupil)));
            grid.setCell(first + 1, r, std::string(grid.cell(5, pupil)));
            grid.setCell(first + 2, r, std::string(grid.cell(2, pupil)));
        }
    } else if (settings.Profile != EntProfile::None) {
        for (int r = grid.rowCount() - 1; r >= 1; --r) {
            progress.progressPosition(m - r);
            if (!KeptByProfile(settings.Profile, grid.cell(4, r))) {
                deleteRow(grid, r);
            }
        }
    }
    if (settings.Connection != EntConnection::All) {
        const int n = grid.rowCount();
        progress.progressMaximum(n);
        progress.progressShow();
        for (int r = grid.rowCount() - 1; r >= 1; --r) {
            progress.progressPosition(n - r);
            const bool used = grid.cell(8, r).substr(0, 4) == ">>>>";
            if (settings.Connection == EntConnection::NeverConnected ? used : !used) {
                deleteRow(grid, r);
            }
        }
    }
    if (settings.RemoveDuplicateUids) {
        for (int i = 1; i < grid.rowCount(); ++i) {
            if (grid.cell(2, i).empty()) {
                continue; // no identifier, nothing it repeats
            }
            int j = i + 1;
            while (j < grid.rowCount()) {
                if (grid.cell(2, j) == grid.cell(2, i)) {
                    deleteRow(grid, j);
                } else {
                    ++j;
                }
            }
        }
    }
}
