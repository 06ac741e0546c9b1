// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the window is French, the standard dialogs' too: Qt's own French translations
// are installed at start-up whatever the user's locale says.
#pragma once

class QCoreApplication;

/// Loads Qt's French translations (qtbase_fr from Qt's translations folder) into the
/// application and makes French the default locale of the widgets. Returns whether the
/// translations were found; without them the standard dialogs stay in English.
bool InstallFrenchTranslations(QCoreApplication& app);
