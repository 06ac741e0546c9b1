// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CentreOnScreen.h"

#include <QDialog>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

// Only the frame is centred, so the title bar counts. A window not yet on a screen uses the
// primary screen, and with no screen at all the window stays where it is.
void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    QRect frame = window.frameGeometry();
    // availableGeometry leaves out task bars and docks, so the window is centred in the usable
    // area.
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void FrameFixedDialog(QDialog& dialog, const QString& caption, int width, int height) {
    dialog.setWindowTitle(caption);
    // These flags replace the whole set, which leaves out the minimise, maximise and help buttons.
    // setFixedSize then pins both the minimum and the maximum size.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setFixedSize(width, height);
}
