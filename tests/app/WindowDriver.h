// Drives the main window as a user would: modal dialogs answered from a single-shot timer
// through their real line edits and buttons, right-clicks, menu items and grid cells.
#pragma once

#include "app/GridView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

/// Runs `action` on the active modal window once one of type T is on screen (polling every
/// 10 ms for about five seconds; then whatever modal dialog is open is closed, so a failing test
/// cannot hang).
template <typename T = QWidget>
void WhenModalShown(std::function<void(QWidget&)> action, int attemptsLeft = 500) {
    QTimer::singleShot(10, [action = std::move(action), attemptsLeft]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && qobject_cast<T*>(modal) != nullptr) {
            action(*modal);
            return;
        }
        if (attemptsLeft > 0) {
            WhenModalShown<T>(std::move(action), attemptsLeft - 1);
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            qWarning("closing an unexpected modal window: %s \"%s\"",
                     dialog->metaObject()->className(), qPrintable(dialog->windowTitle()));
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                qWarning("  it says: %s", qPrintable(box->text()));
            }
            dialog->reject();
        }
    });
}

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
        // for a folder and open that instead; as a user would, type the path again then.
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
            QTest::keyClick(nameEdit, Qt::Key_Return);
        }
        if (dialog->isVisible()) {
            dialog->reject();
            QFAIL(qPrintable("the file dialog refused " + path));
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

/// A right-click as the window system delivers it: a context-menu event that each widget
/// without a menu of its own passes to its container.
inline void RightClick(QWidget* widget, QPoint pos = {5, 5}) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
}

/// The menu open after a right-click, if any.
inline QMenu* OpenMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

/// Clicks the menu's item with this caption.
inline void ClickMenuItem(QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->text() == caption) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no menu item ") + caption));
}

/// Where a grid cell (model coordinates) lies in its view's viewport.
inline QPoint CellPos(GridView* view, int modelRow, int modelCol) {
    const QModelIndex index = view->model()->index(modelRow, modelCol);
    view->scrollTo(index);
    return view->visualRect(index).center();
}

inline void ClickCell(GridView* view, int modelRow, int modelCol) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellPos(view, modelRow, modelCol));
}

inline void DoubleClickCell(GridView* view, int modelRow, int modelCol) {
    const QPoint pos = CellPos(view, modelRow, modelCol);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pos);
}
