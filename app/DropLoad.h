// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a table from a file named outside the open dialog: dropped on table 1's or table 2's
// grid, or given on the window's command line. The load is the one the open dialog starts.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <string>

class TForm1;

/// The path of what was dropped when it is exactly one local file that is not a folder;
/// otherwise throws JumelixError saying why it cannot be loaded.
[[nodiscard]] std::string DroppedFilePath(const QList<QUrl>& urls);

/// Loads the file into table 1 (table 1) or table 2 (table 2) as if it had been chosen in the
/// open dialog, which then reopens on it; a failure shows the error box. Returns whether the
/// load ran to its end.
bool LoadNamedFile(TForm1* form, int table, const QString& path);

/// Lets files be dropped on the grids of table 1 and table 2.
void AcceptFileDrops(TForm1* form);
