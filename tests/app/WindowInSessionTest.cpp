// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a desktop: an X server with a window manager, the real file dialogs in French
// whatever the locale, a path typed twice in a row over the name the dialog offers, a table 2
// reloaded from another file, a file dropped on a grid, and closing with an unsaved merge.
// Screenshots of each step are left in the build folder for a reviewer.
#include "support/WindowDriver.h"

#include "app/FileDialogs.h"
#include "app/Translations.h"
#include "app/UnsavedMerge.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>

namespace {

// Types a text key by key; letters outside ASCII (the accents of a French path) are sent as
// the text of an unnamed key, as an input method delivers them.
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(widget, ch.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

// What one answer of the open dialog saw.
struct TypedAnswer {
    bool answered = false;
    QString offered;  // the name box before typing
    QString selected; // its selected part
    QString typed;    // the name box after typing
    bool popupOpenAfter = true;
    QStringList captions; // Open and Cancel buttons, the "look in" and "file name" labels
};

// Types the path over whatever the dialog offers, without selecting anything first (a user's
// typing), then Enter. The dialog reads folders in the background; a wait for it is bounded.
void TypeIntoOpenDialog(const QString& path, TypedAnswer* seen, const QString& shot) {
    WhenModalShown<QFileDialog>([path, seen, shot](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        QLineEdit* nameBox = FileNameBox(dialog);
        QVERIFY(nameBox != nullptr);
        QVERIFY(QTest::qWaitFor([nameBox] { return nameBox->hasFocus(); }, 3000));
        QTest::qWait(200);
        seen->answered = true;
        seen->offered = nameBox->text();
        seen->selected = nameBox->selectedText();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        seen->captions
            << buttons->button(QDialogButtonBox::Open)->text().remove('&')
            << buttons->button(QDialogButtonBox::Cancel)->text().remove('&')
            << dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text()
            << dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text().remove('&');
        TypeText(nameBox, path);
        seen->typed = nameBox->text();
        QTest::qWait(200);
        DialogScreenshot(*dialog, shot);
        QTest::keyClick(nameBox, Qt::Key_Return);
        const QCompleter* completer = nameBox->completer();
        const bool closed = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 3000);
        if (!closed) {
            const QString held = nameBox->text();
            dialog->reject();
            QFAIL(qPrintable("the open dialog refused " + path + " (its name box held " + held +
                             ")"));
        }
        QTest::qWait(100);
        seen->popupOpenAfter = completer != nullptr && completer->popup()->isVisible();
    });
}

} // namespace

class WindowInSessionTest : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aSecretarysSession();
};

void WindowInSessionTest::initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == "xcb", "run me under xvfb-run");
    // The test runs under LC_ALL=C: the dialogs are French all the same.
    QVERIFY(InstallFrenchTranslations(*QCoreApplication::instance()));
}

void WindowInSessionTest::init() {
    QVERIFY(openFolder());
    windows_ = CreateJumelixWindows();
    form_ = windows_.Form1.get();
    form_->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    // The window manager gives the maximized window the screen's room.
    QVERIFY(QTest::qWaitFor(
        [this] { return form_->width() >= form_->screen()->availableGeometry().width() - 20; },
        5000));
    QVERIFY(testModels());
}

void WindowInSessionTest::cleanup() {
    closeFixture();
}

void WindowInSessionTest::aSecretarysSession() {
    const QString table1 = writeFixture("Mes tables/élèves 6A.csv", kThreePupils);
    const QString table2 = writeFixture("Mes tables/cantine.csv", kCanteenBadges);

    // First load: the dialog offers no name yet.
    TypedAnswer first;
    TypeIntoOpenDialog(table1, &first, "session-1-open-dialog.png");
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
    QVERIFY(first.answered);
    QCOMPARE(first.captions, QStringList({"Ouvrir", "Annuler", "Voir dans :", "Nom de fichier :"}));
    QCOMPARE(form_->Table1.rowCount(), 4);
    QVERIFY2(!first.popupOpenAfter, "the completion list stayed open over the window");

    // Second load, right after: the typed path fills the empty name box and the load succeeds.
    TypedAnswer second;
    TypeIntoOpenDialog(table2, &second, "session-2-open-dialog-again.png");
    QTest::mouseClick(form_->SpeedButton2, Qt::LeftButton);
    QVERIFY(second.answered);
    // It opens in the folder of table 1's file but offers no name: never the other table's.
    QCOMPARE(second.offered, QString());
    QCOMPARE(second.typed, table2);
    QVERIFY2(!second.popupOpenAfter, "the completion list stayed open over the window");
    QCOMPARE(form_->Table2.rowCount(), 4);
    QCOMPARE(form_->Table1.rowCount(), 4);
    Screenshot(form_, "session-3-both-tables.png");

    // Slots on Nom = NOM and Prénom = PRENOM, then table 2 reloaded from a file that has
    // PRENOM elsewhere and no NOM: slot 2 follows, slot 1 is cleared and "Démarrer" waits.
    TickAll(form_->CheckListBox1);
    TickAll(form_->CheckListBox2);
    DoubleClickCell(form_->StringGrid1, 0, 1);
    DoubleClickCell(form_->StringGrid2, 0, 1);
    DoubleClickCell(form_->StringGrid1, 0, 2);
    DoubleClickCell(form_->StringGrid2, 0, 2);
    QVERIFY(form_->SpeedButton3->isEnabled());
    TypedAnswer third;
    TypeIntoOpenDialog(writeFixture("Mes tables/badges.csv", "Badge;PRENOM\r\nB9;PAUL\r\n"), &third,
                       "session-4-open-dialog-reload.png");
    QTest::mouseClick(form_->SpeedButton2, Qt::LeftButton);
    QCOMPARE(form_->Table2.cell(1, 0), "Badge");
    QCOMPARE(form_->Slots.table2Fields, (SlotColumns{0, 2, 0, 0}));
    QCOMPARE(form_->SlotTable.cell(1, 1), "");
    QCOMPARE(form_->SlotTable.cell(1, 2), "PRENOM");
    QVERIFY(!form_->SpeedButton3->isEnabled());
    Screenshot(form_, "session-5-slot-cleared-after-reload.png");

    // The first table 2 dropped back on its grid: the cleared slot is chosen again.
    DropUrls(form_->StringGrid2->viewport(), {QUrl::fromLocalFile(table2)});
    QVERIFY(QTest::qWaitFor([this] { return form_->Table2.rowCount() == 4; }, 5000));
    QCOMPARE(form_->Table2.cell(1, 0), "NOM");
    QCOMPARE(form_->Slots.table2Fields, (SlotColumns{0, 2, 0, 0}));
    DoubleClickCell(form_->StringGrid2, 0, 1);
    QVERIFY(form_->SpeedButton3->isEnabled());
    Screenshot(form_, "session-6-dropped-table-2.png");

    // The merge, its counts, then closing: the question comes and "Non" keeps the window.
    QTest::mouseClick(form_->SpeedButton3, Qt::LeftButton);
    QCOMPARE(form_->MergedTable.rowCount(), 3);
    QVERIFY2(form_->StatusText->text().contains("fusionnées : 2"),
             qPrintable(form_->StatusText->text()));
    Screenshot(form_, "session-7-merged.png");
    QString question;
    WhenModalShown<QMessageBox>([&question](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        question = box->text();
        DialogScreenshot(*box, "session-8-close-question.png");
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == "Non") {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QFAIL("no Non button");
    });
    QVERIFY(!form_->close());
    QCOMPARE(question, QString::fromUtf8(kUnsavedMergeQuestion));
    QTest::qWait(200);
    QVERIFY(form_->isVisible());
    Screenshot(form_, "session-9-still-open.png");
}

QTEST_MAIN(WindowInSessionTest)
#include "WindowInSessionTest.moc"
