// SPDX-License-Identifier: GPL-3.0-or-later
// Joining one unmerged row of table 1 with one of table 2 by hand ("fusionner les 2 lignes
// sélectionnées"): the user's choice is the match.
#pragma once

#include "merge/MergeRun.h"
#include "table/RowRemovalRecorder.h"

/// Appends the merged row built from row `left` of the unmerged-left grid and row `right` of
/// the unmerged-right grid (ticks as they are now), then deletes both rows. Does nothing when
/// either row is 0 or less (no data row selected); a row past a grid's last one reads as empty
/// and deletes nothing. Returns whether a row was merged. A recorder, when given, is told of
/// each row before it is deleted.
bool MergeSelectedRows(TableGrid& merged, TableGrid& unmerged1, int left, TableGrid& unmerged2,
                       int right, const std::vector<FieldItem>& items1,
                       const std::vector<FieldItem>& items2,
                       RowRemovalRecorder* recorder = nullptr);
