// Drives the main window as a user would: right-clicks, menu items, field lists, pages and grid
// cells; its dialogs are answered through the shared modal driver.
#pragma once

#include "support/ModalDriver.h"

#include "app/GridView.h"
#include "app/StartUp.h"
#include "app/Unit1.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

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

/// A fixture file written in the test's own folder.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

/// A file's bytes, or "<missing>" when it cannot be read.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

/// The captions of a field list, in order.
inline QStringList Captions(const QListWidget* list) {
    QStringList captions;
    for (int i = 0; i < list->count(); ++i) {
        captions << list->item(i)->text();
    }
    return captions;
}

inline int TickedCount(const QListWidget* list) {
    int ticked = 0;
    for (int i = 0; i < list->count(); ++i) {
        ticked += list->item(i)->checkState() == Qt::Checked ? 1 : 0;
    }
    return ticked;
}

/// Ticks an item as a user does: picks it, then presses the space bar.
inline void Tick(QListWidget* list, int item) {
    const QRect rect = list->visualItemRect(list->item(item));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::keyClick(list, Qt::Key_Space);
}

inline void TickAll(QListWidget* list) {
    for (int i = 0; i < list->count(); ++i) {
        Tick(list, i);
    }
}

inline void ClickTab(QTabWidget* pages, int index) {
    QTabBar* bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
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

/// Opens the program's windows for one test, the main window large enough for every control.
inline bool OpenWindowsForTest(JumelixWindows& windows, TForm1*& form) {
    windows = CreateJumelixWindows();
    form = windows.Form1.get();
    form->resize(1280, 900);
    form->show();
    return QTest::qWaitForWindowExposed(form);
}

/// Closes whatever a test left open: pending dialog answers, a menu, the windows.
inline void CloseWindowsAfterTest(JumelixWindows& windows, TForm1*& form) {
    CancelPendingModalWaits();
    if (QMenu* menu = OpenMenu()) {
        menu->close();
    }
    windows = JumelixWindows{};
    form = nullptr;
}

/// What a window test case holds: the program's windows, a folder of its own for fixture files,
/// and the watchdog that fails a test left waiting on a modal dialog. A test class derives from
/// it beside QObject and calls openFixture() in init() and closeFixture() in cleanup().
class WindowFixture {
protected:
    /// A fresh folder, without the windows: a test that shows them its own way opens them itself.
    bool openFolder() {
        dir_ = std::make_unique<QTemporaryDir>();
        return dir_->isValid();
    }
    /// A fresh folder and the windows, large enough for every control.
    bool openFixture() { return openFolder() && OpenWindowsForTest(windows_, form_); }
    void closeFixture() {
        CloseWindowsAfterTest(windows_, form_);
        dir_.reset();
    }
    /// A fixture file written in the test's folder (its subfolders made as needed).
    QString writeFixture(const QString& name, const QByteArray& bytes) {
        const QString path = dir_->filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        WriteFile(path, bytes);
        return path;
    }
    /// Loads a table as a user does: the button, then the file chosen in the open dialog.
    void load(QPushButton* button, const QString& path) {
        AnswerFileDialog(path);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    JumelixWindows windows_;
    TForm1* form_ = nullptr;
    std::unique_ptr<QTemporaryDir> dir_;
    ModalWatchdog watchdog_;
};
