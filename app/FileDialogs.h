// SPDX-License-Identifier: GPL-3.0-or-later
// How the window's two file dialogs behave beyond their filters: a comfortable size, the folder
// the open dialog starts in, the previous name selected so typing replaces it, and the name
// completion list put away once the dialog is answered.
#pragma once

#include <QString>

class QFileDialog;
class QLineEdit;

/// The save dialog's filter that writes a workbook.
inline constexpr const char* kWorkbookFilter = "Classeur Excel (*.xlsx)";

/// A file name given the save's suffix: ".xlsx" for a workbook, ".csv" otherwise (a name without
/// either gets it added; an empty name stays empty).
[[nodiscard]] QString WithSaveSuffix(const QString& name, bool workbook);

/// The folder the open dialog shows first: the user's documents folder, or the home folder when
/// there is none.
[[nodiscard]] QString FirstOpenFolder();

/// Sizes the dialog to about two thirds of its screen, selects the name in its name box each
/// time it is shown, and hides the completion list when it closes.
void SettleFileDialog(QFileDialog* dialog);

/// The dialog's file name box (non-native dialogs only), or none.
[[nodiscard]] QLineEdit* FileNameBox(QFileDialog* dialog);
