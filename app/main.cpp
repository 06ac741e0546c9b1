// SPDX-License-Identifier: GPL-3.0-or-later
// Jumelix: merges two tables of people held in delimited text files.
#include "app/DropLoad.h"
#include "app/StartUp.h"
#include "app/Translations.h"
#include "app/Unit1.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Jumelix"));
    QApplication::setApplicationVersion(QStringLiteral(JUMELIX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("jumelix"));
    InstallFrenchTranslations(app);
    const JumelixWindows windows = CreateJumelixWindows();
    windows.Form1->showMaximized();
    // A file given on the command line ("Ouvrir avec" of a file manager) is loaded into table 1
    // once the window is up, so a file that cannot be read is reported over it.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        const QString path = arguments.at(1);
        QTimer::singleShot(0, windows.Form1.get(),
                           [form = windows.Form1.get(), path] { LoadNamedFile(form, 1, path); });
    }
    // Closing the main window ends the program at once; the dialogs are hidden by then.
    return QApplication::exec();
}
