// SPDX-License-Identifier: GPL-3.0-or-later
// The one question closing the window may ask: a merged table that was neither saved nor
// copied since its run would be lost with the window.
#pragma once

class QWidget;

/// The question's text.
inline constexpr const char* kUnsavedMergeQuestion =
    "La table fusionn\u00e9e n'a pas \u00e9t\u00e9 sauvegard\u00e9e. Quitter quand m\u00eame ?";

/// Asks it with the buttons "Oui" and "Non" ("Non" is the default); returns whether the user
/// chose to quit.
[[nodiscard]] bool ConfirmQuitWithUnsavedMerge(QWidget* parent);
