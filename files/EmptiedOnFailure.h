// SPDX-License-Identifier: GPL-3.0-or-later
// A read that fails leaves its grid emptied and its progress put away, whatever it read: what
// every reader of a table owes the window, which shows the grid as the failure left it.
#pragma once

#include "files/LoadFeedback.h"
#include "platform/JumelixError.h"
#include "table/GridOperations.h"
#include "table/TableGrid.h"

#include <new>
#include <utility>

/// Runs `read` on the grid; on any failure the grid is emptied, the progress hidden, and the
/// failure passed on (memory running out as "Fichier trop volumineux").
template <typename Read>
decltype(auto) EmptiedOnFailure(TableGrid& grid, LoadFeedback& feedback, Read&& read) {
    try {
        return std::forward<Read>(read)();
    } catch (const std::bad_alloc&) {
        EmptyGrid(grid);
        feedback.progressHide();
        throw JumelixError::tooLarge();
    } catch (...) {
        EmptyGrid(grid);
        feedback.progressHide();
        throw;
    }
}
