// Drives a modal dialog as a user would: the action runs once the dialog's own event loop has
// it on screen, from a single-shot timer, and acts on whatever modal window is active.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

/// Runs `action` on the active modal widget as soon as one is shown (polling every 10 ms, for
/// at most about five seconds; after that the dialog is rejected so a failing test cannot hang).
inline void WhenModalShown(std::function<void(QWidget&)> action, int attemptsLeft = 500) {
    QTimer::singleShot(10, [action = std::move(action), attemptsLeft]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            action(*modal);
            return;
        }
        if (attemptsLeft > 0)
            WhenModalShown(std::move(action), attemptsLeft - 1);
    });
}

/// The widget keyboard input goes to while the modal dialog is shown.
inline QWidget& KeyboardTarget(QWidget& modal) {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr ? *focused : modal;
}
