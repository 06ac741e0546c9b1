// SPDX-License-Identifier: GPL-3.0-or-later
// The passes that trim an ENT account export right after it is read: by profile (with tutors
// linked to their pupil), by connection state, and repeated identifiers.
#pragma once

#include "files/LoadFeedback.h"
#include "table/TableGrid.h"

enum class EntProfile { None, Teachers, NonTeachingStaff, TeachersAndStaff, Pupils, Tutors };
enum class EntConnection { All, NeverConnected, AlreadyConnected };

struct EntFilterSettings {
    EntProfile Profile = EntProfile::None;
    bool LinkTutors = true;
    EntConnection Connection = EntConnection::All;
    bool RemoveDuplicateUids = true;
};

/// Runs the passes on a table just read, in place: row 0 is its header and stays; a column the
/// export lacks reads as empty text. Reports progress on the load's bar (`progress` is only
/// borrowed for the call). Throws nothing of its own; when memory runs out the grid may be left
/// between two passes.
void FilterEntTable(TableGrid& grid, const EntFilterSettings& settings, LoadFeedback& progress);
