// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandBoundary.h"

#include "platform/JumelixError.h"

#include <QMessageBox>
#include <QWidget>

#include <exception>

void ShowErrorBox(QWidget* parent, const std::string& message) {
    // exec() holds the caller until OK is pressed. The title is the program's name, and the UTF-8
    // message is decoded by fromStdString.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Jumelix"),
                    QString::fromStdString(WithFinalFullStop(message)), QMessageBox::Ok, parent);
    box.exec();
}

bool RunCommand(QWidget* parent, const std::function<void()>& command) {
    try {
        // Returns true only when the command returns normally.
        command();
        return true;
    } catch (const std::exception& error) {
        ShowErrorBox(parent, error.what());
        return false;
    }
}
