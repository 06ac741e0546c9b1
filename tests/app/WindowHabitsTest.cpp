// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a secretary uses it day to day: French standard dialogs, an open dialog that
// replaces its old name, tables dropped on the grids, slots that keep their field across a
// reload, the counts of a run, and the question before an unsaved merge is lost.
#include "support/WindowDriver.h"

#include "app/DropLoad.h"
#include "app/FileDialogs.h"
#include "app/Translations.h"
#include "app/UnsavedMerge.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>

namespace {

// Removes every '&' in the text, so a button caption carrying a mnemonic marker compares equal to
// its plain French word.
QString WithoutMnemonic(QString text) {
    return text.remove(QLatin1Char('&'));
}

} // namespace

// Each slot runs between openFixture() in init() and closeFixture() in cleanup(), so every test
// starts with fresh windows at 1280×900 and an empty temporary folder for its fixture files.
class WindowHabitsTest : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileDialogsSpeakFrench();
    void firstOpenFolderIsTheDocumentsFolderOrHome_data();
    void firstOpenFolderIsTheDocumentsFolderOrHome();
    void openDialogOffersItsPreviousNameSelectedSoTypingReplacesIt();
    void droppedFileLoadsIntoTheTableItFellOn();
    void droppedInputThatIsNotOneLocalFileIsExplained_data();
    void droppedInputThatIsNotOneLocalFileIsExplained();
    void namedFileThatIsMissingShowsTheErrorAndKeepsTheWindow();
    void slotsFollowTheirFieldAcrossAReloadOrAreCleared();
    void runCountsAreShownAndFollowAManualMerge();
    void closingAsksOnlyWhileTheMergedTableIsUnsaved_data();
    void closingAsksOnlyWhileTheMergedTableIsUnsaved();
    void checkBoxesAndCaptionsAreNotCut();

private:
    void loadBothTablesAndChooseNames();
    void runMerge();
};

// Runs once, before the first init() opens any window, so every dialog the tests show is built
// with the French translations already installed; the whole run fails rather than checking English
// captions when they are absent.
void WindowHabitsTest::initTestCase() {
    // As the program does at start-up.
    QVERIFY2(InstallFrenchTranslations(*QCoreApplication::instance()),
             "Qt's French translations are missing (qt6-translations-l10n)");
}

void WindowHabitsTest::init() {
    QVERIFY(openFixture());
}

void WindowHabitsTest::cleanup() {
    closeFixture();
}

// Shared set-up for the merge tests: the three-pupil table and the canteen badges are loaded from
// the test's folder and compared, and "Démarrer" (SpeedButton3) must then be enabled, which
// runMerge() relies on.
void WindowHabitsTest::loadBothTablesAndChooseNames() {
    LoadBothTables(*form_, writeFixture("eleves.csv", kThreePupils),
                   writeFixture("cantine.csv", kCanteenBadges));
    TickAllAndCompare(*form_, {1}, 0);
    QVERIFY(form_->SpeedButton3->isEnabled());
}

// Three rows are the header plus the two pupils merged, the same count the status line reports as
// "fusionnées : 2".
void WindowHabitsTest::runMerge() {
    QTest::mouseClick(form_->SpeedButton3, Qt::LeftButton);
    QCOMPARE(form_->MergedTable.rowCount(), 3);
}

void WindowHabitsTest::fileDialogsSpeakFrench() {
    QStringList seen;
    // The handler fills `seen` in a fixed order (Open, Cancel, then the two labels), which the
    // indexed checks below rely on; `seen` keeps 0 entries if no file dialog was shown.
    WhenModalShown<QFileDialog>([&seen](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        seen << WithoutMnemonic(buttons->button(QDialogButtonBox::Open)->text())
             << WithoutMnemonic(buttons->button(QDialogButtonBox::Cancel)->text())
             << dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text()
             << dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text();
        // Cancelling closes the modal dialog, so the click on SpeedButton1 below returns and
        // nothing is loaded.
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen.at(0), QString("Ouvrir"));
    QCOMPARE(seen.at(1), QString("Annuler"));
    // The two labels are checked only for the absence of the English wording, not for an exact
    // French text.
    QVERIFY2(!seen.at(2).contains("Look in"), qPrintable(seen.at(2)));
    QVERIFY2(!seen.at(3).contains("File name"), qPrintable(seen.at(3)));
}

void WindowHabitsTest::firstOpenFolderIsTheDocumentsFolderOrHome_data() {
    QTest::addColumn<bool>("hasDocuments");
    QTest::newRow("with a documents folder") << true;
    QTest::newRow("without one") << false;
}

void WindowHabitsTest::firstOpenFolderIsTheDocumentsFolderOrHome() {
    QFETCH(bool, hasDocuments);
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QString home = dir_->filePath("maison");
    // The .config folder is made in both rows, so the only difference between them is whether
    // Documents exists.
    QDir().mkpath(home + "/.config");
    if (hasDocuments) {
        QDir().mkpath(home + "/Documents");
    }
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    const QString first = FirstOpenFolder();
    // Both variables are restored before QCOMPARE, which returns early on failure, so a failing
    // row cannot leave later tests with a changed home folder.
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
    QCOMPARE(first, hasDocuments ? home + "/Documents" : home);
}

// Table 1 is loaded once so its dialog has a previous name; the second opening reads what the name
// box offers, then types the canteen file's full path over it and presses Return.
void WindowHabitsTest::openDialogOffersItsPreviousNameSelectedSoTypingReplacesIt() {
    const QString first = writeFixture("eleves.csv", kThreePupils);
    const QString second = writeFixture("cantine.csv", kCanteenBadges);
    load(form_->SpeedButton1, first);
    QString offered;
    QString selected;
    QSize size;
    QString typedAfter;
    WhenModalShown<QFileDialog>([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        QLineEdit* nameBox = FileNameBox(dialog);
        QVERIFY(nameBox != nullptr);
        // Let the dialog's own handling of its showing end first, as a user's first key would.
        QTest::qWait(50);
        offered = nameBox->text();
        selected = nameBox->selectedText();
        size = dialog->size();
        nameBox->setFocus();
        // If the offered name were not fully selected, the typed path would be added to it and
        // `typedAfter` would no longer equal `second`.
        QTest::keyClicks(nameBox, second); // no select-all: the selection is replaced
        typedAfter = nameBox->text();
        QTest::keyClick(nameBox, Qt::Key_Return);
        // Should Return not close the dialog, rejecting it lets the button click return so the
        // checks below still run.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    // Table 1 loaded again: its dialog offers its own last file.
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
    QCOMPARE(offered, QString("eleves.csv"));
    QCOMPARE(selected, offered);
    QCOMPARE(typedAfter, second);
    // Column 0 holds row numbers and row 0 the header, so "NOM" as the header of column 1 shows
    // table 1 now holds the canteen file typed in the dialog.
    QCOMPARE(form_->Table1.cell(1, 0), "NOM");
    // About two thirds of the screen, so names, sizes and dates all fit.
    const QSize screen = form_->screen()->availableGeometry().size();
    // Integer arithmetic: on a 1280×1024 screen the dialog must be at least 768 wide and 614 high.
    QVERIFY(size.width() >= screen.width() * 6 / 10);
    QVERIFY(size.height() >= screen.height() * 6 / 10);
}

void WindowHabitsTest::droppedFileLoadsIntoTheTableItFellOn() {
    load(form_->SpeedButton1, writeFixture("eleves.csv", kThreePupils));
    form_->PageControl1->setCurrentWidget(form_->TabSheet1);
    // The dropped file lies in a subfolder whose name has an accent and whose file name has a
    // space, so the path must survive the URL round trip.
    DropUrls(form_->StringGrid2->viewport(),
             {QUrl::fromLocalFile(writeFixture("dépôt/cantine 2.csv", kCanteenBadges))});
    // The load after a drop is waited for, up to 5000 ms, rather than assumed done when DropUrls
    // returns; four rows are the header plus three badges.
    QVERIFY(QTest::qWaitFor([this] { return form_->Table2.rowCount() == 4; }, 5000));
    QCOMPARE(Captions(form_->CheckListBox2), QStringList({"NOM", "PRENOM", "Badge"}));
    QCOMPARE(form_->Table2.cell(0, 3), "3"); // rows numbered as a load numbers them
    QCOMPARE(form_->Table1.cell(1, 1), "Durand");
    // Table 2's dialog now reopens on the dropped file; table 1's keeps its own.
    QString offered;
    // Each CancelFileDialog call answers one dialog only, recording the path it offers, so it is
    // armed again before the second button.
    CancelFileDialog(&offered);
    QTest::mouseClick(form_->SpeedButton2, Qt::LeftButton);
    QCOMPARE(offered, dir_->filePath("dépôt/cantine 2.csv"));
    CancelFileDialog(&offered);
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
    QCOMPARE(offered, dir_->filePath("eleves.csv"));
}

void WindowHabitsTest::droppedInputThatIsNotOneLocalFileIsExplained_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder") << "folder"
                            << "Un dossier ne peut pas être chargé : déposer un fichier de ce "
                               "dossier.";
    QTest::newRow("two files") << "two files"
                               << "Un seul fichier peut être déposé à la fois sur une table.";
    QTest::newRow("web address")
        << "web"
        << "https://exemple.fr/t.csv n'est pas un fichier de cet ordinateur : seul un fichier de "
           "cet ordinateur peut être chargé.";
}

// Table 1 is loaded first so the refused drop can be shown to leave it as it was: four rows
// (header and three pupils) and three fields.
void WindowHabitsTest::droppedInputThatIsNotOneLocalFileIsExplained() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    load(form_->SpeedButton1, writeFixture("eleves.csv", kThreePupils));
    QList<QUrl> urls;
    if (kind == "folder") {
        // The folder holds a CSV file, so the drop is refused for being a folder, not for being
        // empty.
        writeFixture("dossier/a.csv", kCanteenBadges);
        urls << QUrl::fromLocalFile(dir_->filePath("dossier"));
    } else if (kind == "two files") {
        urls << QUrl::fromLocalFile(writeFixture("a.csv", kCanteenBadges))
             << QUrl::fromLocalFile(writeFixture("b.csv", kCanteenBadges));
    } else {
        urls << QUrl(QStringLiteral("https://exemple.fr/t.csv"));
    }
    SeenMessageBox seen;
    // The message box may appear after DropUrls returns, hence the wait on `seen.shown` up to
    // kModalWaitMs before its text and icon are compared.
    AcceptMessageBox(&seen);
    DropUrls(form_->StringGrid1->viewport(), urls);
    QVERIFY(QTest::qWaitFor([&seen] { return seen.shown; }, kModalWaitMs));
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The table already loaded is untouched.
    QCOMPARE(form_->Table1.rowCount(), 4);
    QCOMPARE(form_->CheckListBox1->count(), 3);
}

void WindowHabitsTest::namedFileThatIsMissingShowsTheErrorAndKeepsTheWindow() {
    SeenMessageBox seen;
    AcceptMessageBox(&seen);
    // The missing file's name has a space and an accent; the load must fail with the message box,
    // yet the window stays shown and TableLoaded stays false.
    QVERIFY(!LoadNamedFile(form_, 1, dir_->filePath("absent é.csv")));
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, QString("Fichier introuvable."));
    QVERIFY(form_->isVisible());
    QVERIFY(!form_->TableLoaded);
    // The next load of a good file through the same way works.
    QVERIFY(LoadNamedFile(form_, 1, writeFixture("Mes tables/élèves 6A.csv", kThreePupils)));
    QCOMPARE(form_->Table1.rowCount(), 4);
}

void WindowHabitsTest::slotsFollowTheirFieldAcrossAReloadOrAreCleared() {
    loadBothTablesAndChooseNames();
    // Slots.table2Fields holds, for each of the four slots, a table 2 column number with 0 for an
    // empty slot; PRENOM is column 2, so the slots read {1, 2, 0, 0}.
    DoubleClickCell(form_->StringGrid2, 0, 2); // slot 2: PRENOM
    QCOMPARE(form_->Slots.table2Fields, (SlotColumns{1, 2, 0, 0}));

    // Same fields in another order: the slots follow them.
    load(form_->SpeedButton2, writeFixture("autre.csv", "RNE;PRENOM;NOM\r\nR;PAUL;DURAND\r\n"));
    QCOMPARE(form_->Slots.table2Fields, (SlotColumns{3, 2, 0, 0}));
    QCOMPARE(form_->SlotTable.cell(1, 1), "NOM");
    QVERIFY(form_->SpeedButton3->isEnabled());

    // No "NOM" any more: slot 1 is cleared on that side and "Démarrer" waits for a new choice.
    load(form_->SpeedButton2, writeFixture("sans-nom.csv", "RNE;PRENOM\r\nR;PAUL\r\n"));
    QCOMPARE(form_->Slots.table2Fields, (SlotColumns{0, 2, 0, 0}));
    // SlotTable's column 0 shows table 1's field and column 1 table 2's for the slot on each row,
    // so row 1 keeps "Nom" on table 1's side while table 2's side empties.
    QCOMPARE(form_->SlotTable.cell(1, 1), "");
    QCOMPARE(form_->SlotTable.cell(1, 2), "PRENOM");
    QCOMPARE(form_->SlotTable.cell(0, 1), "Nom");
    QVERIFY(!form_->SpeedButton3->isEnabled());
    // Column 1 of "sans-nom.csv" is RNE; double-clicking it refills the emptied slot 1, and
    // "Démarrer" is enabled again.
    DoubleClickCell(form_->StringGrid2, 0, 1);
    QCOMPARE(form_->Slots.table2Fields, (SlotColumns{1, 2, 0, 0}));
    QVERIFY(form_->SpeedButton3->isEnabled());
}

void WindowHabitsTest::runCountsAreShownAndFollowAManualMerge() {
    loadBothTablesAndChooseNames();
    const QString before = form_->StatusText->text();
    runMerge();
    const QString after = form_->StatusText->text();
    // The run's counts are appended to the status text that was already there rather than
    // replacing it.
    QVERIFY2(after.startsWith(before), qPrintable(after));
    QVERIFY2(after.endsWith("fusionnées : 2, non fusionnées table 1 : 1, non fusionnées table 2 "
                            ": 1, ambiguës : 0"),
             qPrintable(after));
    // Petit and Roux, the first rows left on each side, merged by hand.
    QTest::mouseClick(form_->SpeedButton21, Qt::LeftButton);
    QCOMPARE(form_->MergedTable.rowCount(), 4);
    QVERIFY2(form_->StatusText->text().endsWith("fusionnées : 3, non fusionnées table 1 : 0, non "
                                                "fusionnées table 2 : 0, ambiguës : 0"),
             qPrintable(form_->StatusText->text()));
}

void WindowHabitsTest::closingAsksOnlyWhileTheMergedTableIsUnsaved_data() {
    // `afterRun` selects the steps by prefix and suffix: "save+manual" both saves and merges by
    // hand, the empty "run" row only merges, and "no run" skips loading.
    QTest::addColumn<QString>("afterRun");
    QTest::addColumn<bool>("asks");
    QTest::newRow("no run") << "no run" << false;
    QTest::newRow("run") << "" << true;
    QTest::newRow("run then saved") << "save" << false;
    QTest::newRow("run then copied") << "copy" << false;
    QTest::newRow("saved then merged by hand") << "save+manual" << true;
    QTest::newRow("save cancelled") << "cancelled save" << true;
}

void WindowHabitsTest::closingAsksOnlyWhileTheMergedTableIsUnsaved() {
    QFETCH(QString, afterRun);
    QFETCH(bool, asks);
    if (afterRun != "no run") {
        loadBothTablesAndChooseNames();
        runMerge();
    }
    // Matches "save" and "save+manual" but not "cancelled save", whose file dialog is cancelled
    // below instead.
    if (afterRun.startsWith("save")) {
        AnswerFileDialog(dir_->filePath("fusion.csv"));
        form_->Sauver3Click();
        QVERIFY(QFile::exists(dir_->filePath("fusion.csv")));
    }
    if (afterRun == "cancelled save") {
        CancelFileDialog();
        form_->Sauver3Click();
    }
    if (afterRun == "copy") {
        form_->CopierleTableau4Click();
    }
    if (afterRun.endsWith("+manual")) {
        QTest::mouseClick(form_->SpeedButton21, Qt::LeftButton);
    }
    QString question;
    QStringList buttons;
    // Arms one answer for the next message box: it records the question and every button caption,
    // then clicks the button with `caption`, failing if none has it; it must be armed before
    // close() because the box is shown modally inside it.
    const auto answer = [&question, &buttons](const QString& caption) {
        WhenModalShown<QMessageBox>([&question, &buttons, caption](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            question = box->text();
            buttons.clear();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                buttons << button->text();
                if (button->text() == caption) {
                    chosen = button;
                }
            }
            QVERIFY(chosen != nullptr);
            QTest::mouseClick(chosen, Qt::LeftButton);
        });
    };
    // No handler is armed on this path, so a question shown here would be left waiting for the
    // fixture's watchdog to fail the test.
    if (!asks) {
        QVERIFY(form_->close());
        QVERIFY(question.isEmpty());
        return;
    }
    answer("Non");
    // "Non" refuses the close: close() returns false, the window stays shown and the merged table
    // keeps more than its header row.
    QVERIFY(!form_->close());
    QCOMPARE(question, QString::fromUtf8(kUnsavedMergeQuestion));
    QCOMPARE(buttons, QStringList({"Oui", "Non"}));
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->MergedTable.rowCount() > 1, true);
    // Asked again at the next close, and "Oui" closes.
    question.clear();
    answer("Oui");
    QVERIFY(form_->close());
    QCOMPARE(question, QString::fromUtf8(kUnsavedMergeQuestion));
    QVERIFY(!form_->isVisible());
}

void WindowHabitsTest::checkBoxesAndCaptionsAreNotCut() {
    // The first-word box shows its whole caption in whichever face stands in.
    QVERIFY(form_->CheckBox3->width() >= form_->CheckBox3->sizeHint().width());
    // Field-list items leave room for their check box.
    load(form_->SpeedButton1, writeFixture("eleves.csv", kThreePupils));
    // The indicator height is taken from the list's own style, so the row-height check follows
    // whichever style the test runs under.
    const int box = form_->CheckListBox1->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr,
                                                               form_->CheckListBox1);
    const QRect item = form_->CheckListBox1->visualItemRect(form_->CheckListBox1->item(0));
    QVERIFY2(item.height() >= box,
             qPrintable(QString("item %1, box %2").arg(item.height()).arg(box)));
    // A floor of 13 pixels holds even when the style's indicator is smaller.
    QVERIFY(item.height() >= 13);
}

QTEST_MAIN(WindowHabitsTest)
#include "WindowHabitsTest.moc"
