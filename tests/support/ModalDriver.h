// SPDX-License-Identifier: GPL-3.0-or-later
// Drives modal dialogs as a user would, for every window and dialog test: an answer armed
// before the dialog opens runs from a single-shot timer once the dialog is the active modal
// window on screen, and acts through its real buttons, line edits and keys. A dialog nobody
// answers in time is rejected and the test fails with a message, instead of hanging.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

/// How long a test waits for a dialog to open, or for one to be answered, before it fails with
/// a message instead of hanging.
inline constexpr int kModalWaitMs = 20000;

/// Ends every wait for a dialog armed so far; called between tests so a wait left over from a
/// failed test cannot answer a dialog of the next one.
inline int& ModalWaitGeneration() {
    static int generation = 0;
    return generation;
}
inline void CancelPendingModalWaits() {
    ++ModalWaitGeneration();
}

namespace modal_driver_detail {

inline QString Describe(const QWidget* window) {
    if (window == nullptr) {
        return QStringLiteral("none");
    }
    QString text =
        QStringLiteral("%1 \"%2\"").arg(window->metaObject()->className(), window->windowTitle());
    if (const auto* box = qobject_cast<const QMessageBox*>(window)) {
        text += QStringLiteral(" saying \"%1\"").arg(box->text());
    }
    return text;
}

// The dialog is the active modal window, shown and drawn on the screen: input sent to it now
// reaches it as it reaches a user's dialog.
inline bool ReadyForInput(QWidget* modal) {
    return QApplication::activeModalWidget() == modal && modal->isVisible() &&
           modal->windowHandle() != nullptr && modal->windowHandle()->isExposed();
}

template <typename T>
void PollForModal(std::shared_ptr<std::function<void(QWidget&)>> action, QString expected,
                  int generation, QDeadlineTimer deadline) {
    QTimer::singleShot(10, [action, expected, generation, deadline]() mutable {
        if (generation != ModalWaitGeneration()) {
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        const bool expectedKind = modal != nullptr && qobject_cast<T*>(modal) != nullptr;
        if (expectedKind && ReadyForInput(modal)) {
            // A window manager may activate the dialog a little after it is exposed; give it
            // that moment so the dialog has the keyboard focus a user's dialog has.
            if (!QTest::qWaitFor([modal] { return modal->isActiveWindow(); }, 1000)) {
                modal->activateWindow();
            }
            (*action)(*modal);
            return;
        }
        if (!deadline.hasExpired()) {
            PollForModal<T>(std::move(action), std::move(expected), generation, deadline);
            return;
        }
        const QString failure = QStringLiteral("no %1 was ready within %2 ms; active modal: %3")
                                    .arg(expected)
                                    .arg(kModalWaitMs)
                                    .arg(Describe(modal));
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
        QFAIL(qPrintable(failure));
    });
}

} // namespace modal_driver_detail

/// Runs `action` on the active modal window once one of type T is the active modal widget,
/// visible and exposed (polling every 10 ms). When none is within kModalWaitMs, the test fails
/// with a message naming what was open instead, and any modal dialog then open is rejected.
template <typename T = QWidget> void WhenModalShown(std::function<void(QWidget&)> action) {
    modal_driver_detail::PollForModal<T>(
        std::make_shared<std::function<void(QWidget&)>>(std::move(action)),
        QString::fromLatin1(T::staticMetaObject.className()), ModalWaitGeneration(),
        QDeadlineTimer(kModalWaitMs));
}

/// Watches the modal windows while a test runs: one that stays the active modal window for
/// kModalWaitMs with nobody answering it (its answer was never armed, or came too early and gave
/// up) is rejected and the test fails with a message naming it, instead of hanging.
class ModalWatchdog : public QObject {
public:
    explicit ModalWatchdog(QObject* parent = nullptr) : QObject(parent) {
        connect(&timer_, &QTimer::timeout, this, [this] { check(); });
        timer_.start(100);
    }

private:
    void check() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != watched_) {
            watched_ = modal;
            openSince_.start();
            return;
        }
        if (modal == nullptr || openSince_.elapsed() < kModalWaitMs) {
            return;
        }
        const QString failure = QStringLiteral("%1 stayed open %2 ms with nobody answering it")
                                    .arg(modal_driver_detail::Describe(modal))
                                    .arg(kModalWaitMs);
        watched_ = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        QFAIL(qPrintable(failure));
    }

    QTimer timer_;
    QPointer<QWidget> watched_;
    QElapsedTimer openSince_;
};

/// Answers the file dialog about to open by typing a path over its file name and pressing
/// Enter; `preselected` receives what the dialog offered before typing.
inline void AnswerFileDialog(const QString& path, QString* preselected = nullptr) {
    WhenModalShown<QFileDialog>([path, preselected](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        QVERIFY2(dialog != nullptr, "a file dialog was expected");
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameEdit != nullptr);
        if (preselected != nullptr) {
            *preselected = dialog->selectedFiles().value(0);
        }
        // The dialog reads folders in the background and, until it has, may take the typed path
        // for a folder and open that instead, or write the name of a file it has just found over
        // the typed text; as a user would, type the path again then. Every attempt is bounded.
        for (int attempt = 0; attempt < 20 && dialog->isVisible(); ++attempt) {
            nameEdit->setFocus();
            QTest::keyClick(nameEdit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(nameEdit, path);
            QTest::qWait(100);
            // The name completer may have opened its list over the dialog; the typed path is
            // complete, so the list is dismissed before Enter confirms the dialog.
            if (QCompleter* completer = nameEdit->completer()) {
                completer->popup()->hide();
            }
            if (nameEdit->text() != path) {
                continue;
            }
            QTest::keyClick(nameEdit, Qt::Key_Return);
        }
        if (dialog->isVisible()) {
            const QString typed = nameEdit->text();
            dialog->reject();
            QFAIL(qPrintable("the file dialog refused " + path + " (its name field held " + typed +
                             ")"));
        }
    });
}

/// Cancels the file dialog about to open with its Cancel button.
inline void CancelFileDialog(QString* preselected = nullptr) {
    WhenModalShown<QFileDialog>([preselected](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        QVERIFY2(dialog != nullptr, "a file dialog was expected");
        if (preselected != nullptr) {
            *preselected = dialog->selectedFiles().value(0);
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
}

/// What a message box showed before its OK button was clicked.
struct SeenMessageBox {
    bool shown = false;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
};

/// Reads the message box about to open and clicks its OK button; `next` then starts waiting
/// for the following one.
inline void AcceptMessageBox(SeenMessageBox* seen, std::function<void()> next = {}) {
    WhenModalShown<QMessageBox>([seen, next](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        QVERIFY2(box != nullptr, "a message box was expected");
        seen->shown = true;
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttonCount = static_cast<int>(box->buttons().size());
        if (next) {
            next();
        }
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

/// The widget keyboard input goes to while the modal dialog is shown.
inline QWidget& KeyboardTarget(QWidget& modal) {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr ? *focused : modal;
}

/// A key pressed as a user presses it on the shown dialog: it goes to the focused control.
inline void PressKey(QWidget& modal, Qt::Key key,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&KeyboardTarget(modal), key, modifiers);
}
