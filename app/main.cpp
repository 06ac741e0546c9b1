// Jumelix: merges two tables of people held in delimited text files.
#include "app/StartUp.h"
#include "app/Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Jumelix"));
    const JumelixWindows windows = CreateJumelixWindows();
    windows.Form1->showMaximized();
    // Closing the main window ends the program at once; the dialogs are hidden by then.
    return QApplication::exec();
}
