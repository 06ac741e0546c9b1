// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowLoadFeedback.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>

namespace {
// The bar is redrawn only when it has moved by one step of this many: a line-by-line repaint
// would cost more than reading the file.
constexpr long long kVisibleSteps = 200;
// A load that ends within this time shows no dialog: most tables are read before it is over.
constexpr qint64 kDialogAfterMs = 1000;
// How often the shown dialog takes its events: often enough to answer a click at once, seldom
// enough to cost the read nothing.
constexpr qint64 kEventsEveryMs = 50;
} // namespace

WindowLoadFeedback::WindowLoadFeedback(QWidget* messageParent, QProgressBar* bar)
    : messageParent_(messageParent), bar_(bar) {
    running_.start();
}

WindowLoadFeedback::~WindowLoadFeedback() {
    closeDialog();
}

void WindowLoadFeedback::showMessage(const std::string& message) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Jumelix"), QString::fromStdString(message),
                    QMessageBox::Ok, messageParent_);
    box.exec();
    // The time the message was read is not the load's: the second before the dialog starts again.
    if (dialog_ == nullptr) {
        running_.restart();
    }
}

void WindowLoadFeedback::progressShow() {
    bar_->show();
    bar_->raise();
    shownStep_ = -1;
    repaintBar();
}

void WindowLoadFeedback::keepGoing() {
    checkIn();
}

void WindowLoadFeedback::progressHide() {
    bar_->hide();
    closeDialog();
    maximumKnown_ = false;
    // A later stage (the ENT filter, after its question) has a second of its own.
    running_.restart();
}

void WindowLoadFeedback::progressMaximum(int maximum) {
    maximum_ = maximum;
    maximumKnown_ = true;
    position_ = 0;
    bar_->setMaximum(maximum);
    shownStep_ = -1;
    showDialogPosition();
}

void WindowLoadFeedback::progressPosition(int position) {
    const long long span = maximum_ > 0 ? maximum_ : 1;
    const int step = static_cast<int>(static_cast<long long>(position) * kVisibleSteps / span);
    if (step == shownStep_) {
        return;
    }
    shownStep_ = step;
    position_ = position;
    bar_->setValue(position);
    repaintBar();
    showDialogPosition();
    checkIn();
}

void WindowLoadFeedback::repaintBar() {
    if (bar_->isVisible()) {
        bar_->repaint();
        ++repaints_;
    }
}

void WindowLoadFeedback::checkIn() {
    if (dialog_ == nullptr) {
        if (running_.elapsed() < kDialogAfterMs) {
            return;
        }
        openDialog();
    } else if (sinceEvents_.elapsed() < kEventsEveryMs) {
        return;
    }
    QCoreApplication::processEvents();
    sinceEvents_.restart();
    if (dialog_->wasCanceled()) {
        throw LoadCancelled();
    }
}

void WindowLoadFeedback::openDialog() {
    dialog_ = std::make_unique<QProgressDialog>(messageParent_);
    dialog_->setWindowTitle(QStringLiteral("Jumelix"));
    dialog_->setLabelText(QStringLiteral("Chargement de la table..."));
    dialog_->setCancelButtonText(QStringLiteral("Annuler"));
    // The dialog stays until the load ends, whatever its bar shows.
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // The window stays drawn behind it but takes no input: nothing may change the tables while
    // one of them is read.
    dialog_->setWindowModality(Qt::WindowModal);
    // A bar of its own, moved directly: the dialog's setValue would take the events at every
    // step itself.
    dialogBar_ = new QProgressBar;
    dialog_->setBar(dialogBar_);
    showDialogPosition();
    dialog_->show();
    // The hourglass over the whole window would hide that the button can be clicked.
    if (const QCursor* cursor = QGuiApplication::overrideCursor()) {
        cursorBefore_ = cursor->shape();
        QGuiApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
    }
}

void WindowLoadFeedback::closeDialog() {
    if (dialog_ == nullptr) {
        return;
    }
    dialog_->hide();
    dialog_.reset();
    dialogBar_ = nullptr;
    if (cursorBefore_ && QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::changeOverrideCursor(QCursor(*cursorBefore_));
    }
    cursorBefore_.reset();
}

void WindowLoadFeedback::showDialogPosition() {
    if (dialogBar_ == nullptr) {
        return;
    }
    if (!maximumKnown_ || maximum_ <= 0) {
        dialogBar_->setRange(0, 0);
        return;
    }
    dialogBar_->setRange(0, maximum_);
    dialogBar_->setValue(position_);
}
