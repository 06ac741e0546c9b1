// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the main window as a user would: right-clicks, menu items, field lists, pages and grid
// cells, both tables loaded and their fields chosen; its dialogs are answered through the shared
// modal driver. Also what the window tests share: their small tables, screenshots for review and
// a run of the command line to compare with.
#pragma once

#include "support/ModalDriver.h"
#include "support/ModelTesters.h"

#include "app/GridView.h"
#include "app/StartUp.h"
#include "app/Unit1.h"
#include "merge/Unit2.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>
#include <initializer_list>

// Table 1 of the window tests: three pupils; "Prénom" in Windows-1252.
inline const QByteArray kThreePupils = "Nom;Pr\xE9nom;Classe\r\n"
                                       "Durand;Paul;6A\r\n"
                                       "Morel;Anne;5B\r\n"
                                       "Petit;Luc;4C\r\n";
// Table 2 of the window tests: Durand and Morel have a partner, Roux has none.
inline const QByteArray kCanteenBadges = "NOM;PRENOM;Badge\r\n"
                                         "DURAND;PAUL;B1\r\n"
                                         "MOREL;ANNE;B3\r\n"
                                         "ROUX;EVE;B4\r\n";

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

/// Drops the URLs on a widget as the window system delivers a drop; both the entering drag and
/// the drop must be accepted.
inline void DropUrls(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

/// Loads table 1 and table 2 as a user does: each button, then the file chosen in the open
/// dialog.
inline void LoadBothTables(TForm1& form, const QString& table1, const QString& table2) {
    AnswerFileDialog(table1);
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    AnswerFileDialog(table2);
    QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
}

/// Every field of both tables ticked for the result, then these columns of both tables named in
/// the slots in order, by double-clicks on a cell of `row`.
inline void TickAllAndCompare(TForm1& form, std::initializer_list<int> columns, int row = 1) {
    TickAll(form.CheckListBox1);
    TickAll(form.CheckListBox2);
    for (const int column : columns) {
        DoubleClickCell(form.StringGrid1, row, column);
    }
    for (const int column : columns) {
        DoubleClickCell(form.StringGrid2, row, column);
    }
}

/// Presses "Démarrer" and gives up each of the ambiguity questions it asks ("Annuler"), as the
/// command line does by default; checks that exactly `questions` were asked.
inline void StartGivingUpQuestions(TForm1& form, int questions) {
    int asked = 0;
    std::function<void(QWidget&)> giveUp = [&](QWidget& modal) {
        ++asked;
        if (asked < questions) {
            WhenModalShown<TOKBottomDlg>(giveUp);
        }
        QTest::mouseClick(static_cast<TOKBottomDlg&>(modal).CancelBtn, Qt::LeftButton);
    };
    if (questions > 0) {
        WhenModalShown<TOKBottomDlg>(giveUp);
    }
    QTest::mouseClick(form.SpeedButton3, Qt::LeftButton);
    QCOMPARE(asked, questions);
}

/// Saves a grid through its right-click menu's item with this caption, to this path.
inline void SaveThroughMenu(GridView* grid, const QString& caption, const QString& path) {
    AnswerFileDialog(path);
    RightClick(grid->viewport());
    QMenu* menu = OpenMenu();
    QVERIFY(menu != nullptr);
    ClickMenuItem(menu, caption);
}

/// Where a screenshot for review is written: the build folder.
inline QString ScreenshotPath(const QString& name) {
    return QStringLiteral(JUMELIX_SCREENSHOT_DIR) + "/" + name;
}

/// A window as the screen shows it, frame included.
inline void Screenshot(QWidget* window, const QString& name) {
    QApplication::processEvents();
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    QVERIFY2(shot.save(ScreenshotPath(name)), qPrintable(ScreenshotPath(name)));
    qInfo("screenshot: %s", qPrintable(ScreenshotPath(name)));
}

/// A dialog as it stands on the screen while the user answers it.
inline void DialogScreenshot(QWidget& dialog, const QString& name) {
    QVERIFY(dialog.isVisible());
    QVERIFY2(dialog.grab().save(ScreenshotPath(name)), qPrintable(ScreenshotPath(name)));
    qInfo("screenshot: %s", qPrintable(ScreenshotPath(name)));
}

#ifdef JUMELIX_CLI_PATH
/// Runs jumelix-cli with these arguments and keeps what it printed; false (and a warning with
/// its message) when it failed.
inline bool RunCommandLine(const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess cli;
    cli.start(QStringLiteral(JUMELIX_CLI_PATH), arguments);
    if (!cli.waitForFinished(30000) || cli.exitStatus() != QProcess::NormalExit ||
        cli.exitCode() != 0) {
        qWarning("jumelix-cli failed: %s", cli.readAllStandardError().constData());
        return false;
    }
    if (output != nullptr) {
        *output = cli.readAllStandardOutput();
    }
    return true;
}
#endif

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
        // The window's remembered choices and folders live in the test's folder: no test meets
        // what another left, nor the user's own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_->filePath("reglages"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_->filePath("donnees")));
        return dir_->isValid();
    }
    /// A fresh folder and the windows, large enough for every control, their models under
    /// Qt's model tester.
    bool openFixture() {
        if (!openFolder() || !OpenWindowsForTest(windows_, form_)) {
            return false;
        }
        return testModels();
    }
    /// Puts the models of windows a test opened its own way under Qt's model tester; false when
    /// it found none to watch, so a renamed model cannot slip out of the testers unseen.
    bool testModels() {
        modelTesters_ = TestModelsUnder(*form_);
        return !modelTesters_.empty();
    }
    /// Closes the windows and opens them again on the same folder and settings: the program's
    /// next run.
    void closeWindowsKeepingFolder() {
        modelTesters_.clear();
        CloseWindowsAfterTest(windows_, form_);
        QVERIFY(OpenWindowsForTest(windows_, form_));
        modelTesters_ = TestModelsUnder(*form_);
    }
    void closeFixture() {
        modelTesters_.clear();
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
    ModelTesters modelTesters_;
};
