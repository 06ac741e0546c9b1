// SPDX-License-Identifier: GPL-3.0-or-later
// What a load shows on the window: the separator warning in a message box and ProgressBar1,
// repainted at once in visible steps since the window takes no input while a file is read. A
// load still running after a second also shows a progress dialog over the window whose
// "Annuler" button (or Escape) stops it.
#pragma once

#include "files/LoadFeedback.h"

#include <QElapsedTimer>
#include <qnamespace.h>

#include <memory>
#include <optional>

class QProgressBar;
class QProgressDialog;
class QWidget;

class WindowLoadFeedback : public LoadFeedback {
public:
    WindowLoadFeedback(QWidget* messageParent, QProgressBar* bar);
    ~WindowLoadFeedback() override;
    WindowLoadFeedback(const WindowLoadFeedback&) = delete;
    WindowLoadFeedback& operator=(const WindowLoadFeedback&) = delete;

    void showMessage(const std::string& message) override;
    void progressShow() override;
    /// Past a second of loading, shows the progress dialog and lets it take its events; throws
    /// LoadCancelled once the user cancelled it.
    void keepGoing() override;
    void progressHide() override;
    void progressMaximum(int maximum) override;
    void progressPosition(int position) override;

    /// How many times the bar was drawn during this load.
    [[nodiscard]] int repaints() const { return repaints_; }

private:
    void repaintBar();
    /// Past a second of loading, shows the dialog; while it is shown, lets it take its events
    /// now and then and throws LoadCancelled once it was cancelled.
    void checkIn();
    void openDialog();
    void closeDialog();
    /// The dialog's bar as the load stands: a position out of the maximum, or busy while the
    /// number of rows is not known yet.
    void showDialogPosition();

    QWidget* messageParent_;
    QProgressBar* bar_;
    int maximum_ = 100;
    int position_ = 0;
    bool maximumKnown_ = false;
    int shownStep_ = -1;
    int repaints_ = 0;
    // Since the load, or its stage after a question or a message, began: the dialog comes only
    // for a read that keeps the user waiting.
    QElapsedTimer running_;
    // Since the dialog last took its events.
    QElapsedTimer sinceEvents_;
    std::unique_ptr<QProgressDialog> dialog_;
    QProgressBar* dialogBar_ = nullptr;
    // The override cursor's shape before the dialog changed it, while the dialog is shown.
    std::optional<Qt::CursorShape> cursorBefore_;
};
