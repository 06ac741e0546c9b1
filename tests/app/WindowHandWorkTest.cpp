// SPDX-License-Identifier: GPL-3.0-or-later
// The hand work made safe, as a user meets it: every result step taken back with Ctrl+Z and
// done again with Ctrl+Y (the saves give their bytes back), the preview of what "Démarrer" would
// give while the window keeps answering, the choices put back for a pair of layouts met before
// and forgotten on request, the keyboard's way to a compared field, and the files proposed where
// the user expects them.
#include "support/WindowDriver.h"

#include "app/StartUp.h"
#include "app/StatusStrip.h"
#include "app/Unit1.h"
#include "app/Unit4.h"
#include "merge/MergePreview.h"
#include "merge/MergeSummaryText.h"
#include "merge/Unit2.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace {

const QString kExamples = QStringLiteral(JUMELIX_EXAMPLES_DIR);

struct Saves {
    QByteArray merged;
    QByteArray unmerged1;
    QByteArray unmerged2;

    bool operator==(const Saves&) const = default;
};

} // namespace

class WindowHandWorkTest : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyResultStepIsUndoneAndRedoneWithTheKeyboard();
    void previewCountsWhatStartGivesWhileTheWindowAnswers();
    void choicesComeBackForTheSameLayoutsUntilForgotten();
    void enterAndTheMenuChooseAFieldAsADoubleClickDoes();
    void saveDialogProposesANameBesideTheTableAndSaysWhere();
    void aReloadTakesTheCountsAway();
    void decisionsComeBackOnTheSameLayoutsAndGiveTheSameTables();
    void aDecisionKeyedOnIdentifiersSurvivesACorrectedSpelling();

private:
    void loadExamplesAndCompareNames();
    // "Démarrer", each question given up.
    void start(int questions);
    Saves saveAll(const QString& prefix);
    void pressInWindow(const QKeySequence& keys);
};

void WindowHandWorkTest::init() {
    QVERIFY(openFixture());
}

void WindowHandWorkTest::cleanup() {
    closeFixture();
}

void WindowHandWorkTest::loadExamplesAndCompareNames() {
    LoadBothTables(*form_, kExamples + "/eleves-vie-scolaire.csv",
                   kExamples + "/eleves-cantine.csv");
    QVERIFY(form_->Table1.rowCount() > 1 && form_->Table2.rowCount() > 1);
    TickAllAndCompare(*form_, {1, 2});
    QVERIFY(form_->SpeedButton3->isEnabled());
}

void WindowHandWorkTest::start(int questions) {
    StartGivingUpQuestions(*form_, questions);
}

Saves WindowHandWorkTest::saveAll(const QString& prefix) {
    ClickTab(form_->PageControl1, 2);
    SaveThroughMenu(form_->StringGrid3, "Sauver", dir_->filePath(prefix + "-fusion.csv"));
    ClickTab(form_->PageControl1, 1);
    SaveThroughMenu(form_->StringGrid5, "Sauver", dir_->filePath(prefix + "-reste1.csv"));
    SaveThroughMenu(form_->StringGrid6, "Sauver", dir_->filePath(prefix + "-reste2.csv"));
    return {ReadFile(dir_->filePath(prefix + "-fusion.csv")),
            ReadFile(dir_->filePath(prefix + "-reste1.csv")),
            ReadFile(dir_->filePath(prefix + "-reste2.csv"))};
}

void WindowHandWorkTest::pressInWindow(const QKeySequence& keys) {
    // Where the user's focus is after working in the grids, the window active.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_));
    form_->StringGrid5->setFocus();
    QTest::keySequence(form_->StringGrid5, keys);
}

void WindowHandWorkTest::everyResultStepIsUndoneAndRedoneWithTheKeyboard() {
    loadExamplesAndCompareNames();
    start(2);
    QVERIFY(!form_->UndoAction->isEnabled());
    const Saves afterRun = saveAll("run");
    QVERIFY(afterRun.merged != "<missing>");
    QVERIFY(!form_->MergedTableUnsaved);
    const QString runCounts = form_->StatusText->text();

    // The suggestions ticked at first, merged.
    WhenModalShown<TSuggestionsDlg>([](QWidget& modal) {
        QTest::mouseClick(static_cast<TSuggestionsDlg&>(modal).MergeButton, Qt::LeftButton);
    });
    ClickTab(form_->PageControl1, 1);
    RightClick(form_->StringGrid5->viewport());
    ClickMenuItem(OpenMenu(), QStringLiteral("Proposer des correspondances..."));
    QCOMPARE(form_->History.undoSteps(), size_t{1});
    // A manual merge of the first rows left on each side.
    ClickTab(form_->PageControl1, 1);
    ClickCell(form_->StringGrid5, 0, 1);
    ClickCell(form_->StringGrid6, 0, 1);
    QTest::mouseClick(form_->SpeedButton21, Qt::LeftButton);
    QCOMPARE(form_->History.undoSteps(), size_t{2});
    QVERIFY(form_->MergedTableUnsaved);
    // A column of the merged table dragged to the front.
    ClickTab(form_->PageControl1, 2);
    QHeaderView* header = form_->StringGrid3->horizontalHeader();
    header->moveSection(header->visualIndex(2), 0);
    QCOMPARE(form_->History.undoSteps(), size_t{3});
    const QString stepsCounts = form_->StatusText->text();
    QVERIFY2(stepsCounts != runCounts, qPrintable(stepsCounts));
    const Saves afterSteps = saveAll("steps");
    QVERIFY(afterSteps.merged != afterRun.merged && afterSteps.unmerged1 != afterRun.unmerged1);

    // Ctrl+Z three times: the tables of the run, saved as they were, and the merge counts as
    // saved; Ctrl+Y three times: the tables of the steps.
    for (int i = 0; i < 3; ++i) {
        pressInWindow(QKeySequence(Qt::CTRL | Qt::Key_Z));
    }
    QVERIFY(!form_->UndoAction->isEnabled());
    QCOMPARE(form_->StatusText->text(), runCounts);
    QVERIFY(form_->MergedTableUnsaved); // saved since at the steps' end, not here
    QVERIFY(saveAll("undone") == afterRun);
    for (int i = 0; i < 3; ++i) {
        pressInWindow(QKeySequence(Qt::CTRL | Qt::Key_Y));
    }
    QVERIFY(!form_->RedoAction->isEnabled());
    QVERIFY(form_->MergedTableUnsaved); // saved last as the run left it, not as these
    QCOMPARE(form_->StatusText->text(), stepsCounts);
    QVERIFY(saveAll("redone") == afterSteps);
    QVERIFY(!form_->MergedTableUnsaved);

    // From a result grid's menu too, and the counts follow the tables.
    RightClick(form_->StringGrid6->viewport());
    ClickMenuItem(OpenMenu(), QStringLiteral("Annuler"));
    QCOMPARE(form_->History.redoSteps(), size_t{1});
    const MergeSummary counts =
        CountResultRows(form_->MergedTable, form_->Unmerged1, form_->Unmerged2, 2);
    QVERIFY(form_->StatusText->text().endsWith(QString::fromStdString(MergeSummaryText(counts))));
    QVERIFY(form_->MergedTableUnsaved);
    pressInWindow(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QVERIFY(!form_->MergedTableUnsaved); // back at the tables saved last
    // A new run forgets the steps; the pairs just made by hand are offered again, and refused.
    WhenModalShown<QMessageBox>([](QWidget& modal) {
        for (QAbstractButton* button : static_cast<QMessageBox&>(modal).buttons()) {
            if (button->text() == QStringLiteral("Non")) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
    });
    start(2);
    CancelPendingModalWaits();
    QVERIFY(!form_->UndoAction->isEnabled());
    QVERIFY(!form_->RedoAction->isEnabled());
}

void WindowHandWorkTest::previewCountsWhatStartGivesWhileTheWindowAnswers() {
    loadExamplesAndCompareNames();
    QVERIFY(
        QTest::qWaitFor([this] { return form_->StatusNote->text().startsWith("Aper"); }, 10000));
    const QString preview = form_->StatusNote->text();
    start(2);
    const MergeSummary run =
        CountResultRows(form_->MergedTable, form_->Unmerged1, form_->Unmerged2, 2);
    // Given up, each question leaves its row unmerged: the counts the preview tells.
    MergePreviewCounts expected{run.mergedRows, run.ambiguousRows, run.unmergedRows1,
                                run.unmergedRows2, 0};
    const std::string expectedText = MergePreviewText(expected);
    QVERIFY2(preview.startsWith(QString::fromStdString(expectedText)), qPrintable(preview));

    // Two large tables: the preview runs long enough to click while it counts.
    constexpr int kRows = 400'000;
    {
        const GridView::Change change1(form_->StringGrid1);
        const GridView::Change change2(form_->StringGrid2);
        for (TableGrid* table : {&form_->Table1, &form_->Table2}) {
            table->setRowCount(kRows);
            for (int r = 1; r < kRows; ++r) {
                table->setCell(1, r, "Nom" + std::to_string(r % 150'000));
                table->setCell(2, r, "Prenom" + std::to_string(r % 7));
            }
        }
    }
    form_->CheckBox1->click(); // a changed option asks for a new preview
    QVERIFY(form_->PreviewRunning());
    // The window answers at once: the click is handled while the count goes on, and drops it.
    QTest::mouseClick(form_->CheckBox2, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!form_->CheckBox2->isChecked());
    QVERIFY(QTest::qWaitFor([this] { return !form_->PreviewRunning(); }, 60000));
    QVERIFY(QTest::qWaitFor([this] { return form_->StatusNote->text().startsWith("Aper"); }, 5000));
    QVERIFY2(form_->StatusNote->text() != preview, qPrintable(form_->StatusNote->text()));

    // A slot left half-filled: no preview.
    QTest::mouseClick(form_->SpeedButton17, Qt::LeftButton);
    QCOMPARE(form_->StatusNote->text(), QString());
}

void WindowHandWorkTest::choicesComeBackForTheSameLayoutsUntilForgotten() {
    const QString table1 = writeFixture("eleves.csv", kThreePupils);
    const QString table2 = writeFixture("cantine.csv", kCanteenBadges);
    LoadBothTables(*form_, table1, table2);
    // Nom = NOM in slot 1, Classe = Badge in slot 2; Prénom ticked on the left, Badge on the
    // right; the options turned around.
    DoubleClickCell(form_->StringGrid1, 1, 1);
    DoubleClickCell(form_->StringGrid2, 1, 1);
    DoubleClickCell(form_->StringGrid1, 1, 3);
    DoubleClickCell(form_->StringGrid2, 1, 3);
    Tick(form_->CheckListBox1, 1);
    Tick(form_->CheckListBox2, 2);
    form_->CheckBox1->click();
    form_->CheckBox3->click();
    start(0);
    const CompareSlots chosen = form_->Slots;

    // A second run of the program: the same layouts loaded again (other rows), in the other
    // order, and everything comes back, slot 1 sorted as a double-click sorts.
    closeWindowsKeepingFolder();
    const QString other2 = writeFixture("cantine-2.csv", "NOM;PRENOM;Badge\r\nZOLA;EMILE;B9\r\n"
                                                         "ABEL;ANNE;B1\r\n");
    LoadBothTables(*form_, table1, other2);
    QCOMPARE(form_->Slots.table1Fields, chosen.table1Fields);
    QCOMPARE(form_->Slots.table2Fields, chosen.table2Fields);
    QCOMPARE(form_->SlotTable.cell(0, 2), "Classe");
    QCOMPARE(form_->SlotTable.cell(1, 2), "Badge");
    QCOMPARE(form_->Table2.cell(1, 1), "ABEL");
    QCOMPARE(form_->CheckListBox1->item(1)->checkState(), Qt::Checked);
    QCOMPARE(TickedCount(form_->CheckListBox1), 1);
    QCOMPARE(form_->CheckListBox2->item(2)->checkState(), Qt::Checked);
    QCOMPARE(TickedCount(form_->CheckListBox2), 1);
    QVERIFY(!form_->CheckBox1->isChecked());
    QVERIFY(form_->CheckBox2->isChecked());
    QVERIFY(form_->CheckBox3->isChecked());
    QVERIFY(form_->SpeedButton3->isEnabled());

    // Another layout on the right: nothing of this pair is put back.
    const QString badges = writeFixture("badges.csv", "Badge;NOM\r\nB1;DURAND\r\n");
    load(form_->SpeedButton2, badges);
    QCOMPARE(TickedCount(form_->CheckListBox2), 0);

    // Forgotten from the window's menu: a third run puts nothing back.
    QMenu* settings = nullptr;
    for (QAction* action : form_->MenuBar1->actions()) {
        if (action->text().remove('&') == QStringLiteral("Réglages")) {
            settings = action->menu();
        }
    }
    QVERIFY(settings != nullptr);
    QVERIFY(settings->actions().contains(form_->ResetSettingsAction));
    form_->ResetSettingsAction->trigger();
    closeWindowsKeepingFolder();
    LoadBothTables(*form_, table1, table2);
    QCOMPARE(form_->Slots.table1Fields, (SlotColumns{0, 0, 0, 0}));
    QCOMPARE(TickedCount(form_->CheckListBox1), 0);
    QVERIFY(form_->CheckBox1->isChecked());
    QVERIFY(!form_->CheckBox3->isChecked());
}

void WindowHandWorkTest::enterAndTheMenuChooseAFieldAsADoubleClickDoes() {
    LoadBothTables(*form_, writeFixture("eleves.csv", kThreePupils),
                   writeFixture("cantine.csv", kCanteenBadges));
    // Table 1: to "Classe" with the arrow keys, then Enter.
    form_->StringGrid1->setFocus();
    ClickCell(form_->StringGrid1, 0, 1);
    QTest::keyClick(form_->StringGrid1, Qt::Key_Right);
    QTest::keyClick(form_->StringGrid1, Qt::Key_Right);
    QTest::keyClick(form_->StringGrid1, Qt::Key_Return);
    QCOMPARE(form_->Slots.table1Fields, (SlotColumns{3, 0, 0, 0}));
    QCOMPARE(form_->SlotTable.cell(0, 1), "Classe");
    // Table 2: the menu's "Comparer ce champ" on the column right-clicked.
    ClickCell(form_->StringGrid2, 1, 3);
    RightClick(form_->StringGrid2->viewport(), CellPos(form_->StringGrid2, 1, 3));
    ClickMenuItem(OpenMenu(), QStringLiteral("Comparer ce champ"));
    QCOMPARE(form_->Slots.table2Fields, (SlotColumns{3, 0, 0, 0}));
    QVERIFY(form_->SpeedButton3->isEnabled());
    // Tab goes through the steps in order.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_));
    form_->SpeedButton1->setFocus();
    const QList<QWidget*> steps{form_->SpeedButton2, form_->CheckListBox1, form_->CheckListBox2,
                                form_->StringGrid1, form_->StringGrid2};
    for (QWidget* next : steps) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
        // Framed in the highlight colour, whatever the control draws of its own.
        auto* ring = next->findChild<QWidget*>("FocusRing", Qt::FindDirectChildrenOnly);
        QVERIFY(ring != nullptr && ring->isVisible());
        QCOMPARE(ring->geometry(), next->rect());
        const QImage shot = next->grab().toImage();
        const QColor highlight = next->palette().color(QPalette::Active, QPalette::Highlight);
        QCOMPARE(shot.pixelColor(shot.width() / 2, 0), highlight);
        QCOMPARE(shot.pixelColor(0, shot.height() / 2), highlight);
    }
}

void WindowHandWorkTest::saveDialogProposesANameBesideTheTableAndSaysWhere() {
    const QString table1 = writeFixture("classes/eleves.csv", kThreePupils);
    LoadBothTables(*form_, table1, writeFixture("cantine/cantine.csv", kCanteenBadges));
    TickAllAndCompare(*form_, {1});
    start(0);
    ClickTab(form_->PageControl1, 2);
    QString offered;
    CancelFileDialog(&offered);
    RightClick(form_->StringGrid3->viewport());
    ClickMenuItem(OpenMenu(), QStringLiteral("Sauver"));
    QCOMPARE(offered, dir_->filePath("classes/fusion.csv"));
    // Saved elsewhere: the next save starts there, with its own table's name.
    const QString saved = dir_->filePath("resultats/fusion.csv");
    QDir().mkpath(QFileInfo(saved).path());
    SaveThroughMenu(form_->StringGrid3, "Sauver", saved);
    QCOMPARE(form_->StatusNote->text(), QStringLiteral("Enregistré : ") + saved);
    ClickTab(form_->PageControl1, 1);
    CancelFileDialog(&offered);
    RightClick(form_->StringGrid6->viewport());
    ClickMenuItem(OpenMenu(), QStringLiteral("Sauver"));
    QCOMPARE(offered, dir_->filePath("resultats/non-fusionnes-2.csv"));
}

void WindowHandWorkTest::aReloadTakesTheCountsAway() {
    const QString table1 = writeFixture("eleves.csv", kThreePupils);
    LoadBothTables(*form_, table1, writeFixture("cantine.csv", kCanteenBadges));
    TickAllAndCompare(*form_, {1});
    start(0);
    QVERIFY(form_->StatusText->text().contains(QStringLiteral("fusionnées : 2")));
    load(form_->SpeedButton2, writeFixture("cantine-bis.csv", kCanteenBadges));
    QCOMPARE(form_->StatusText->text(), QString::fromUtf8(kStatusStripText));
    // The results are still there, unsaved: closing still asks.
    QVERIFY(form_->MergedTableUnsaved);
}

void WindowHandWorkTest::decisionsComeBackOnTheSameLayoutsAndGiveTheSameTables() {
    // Garçon's question answered with her second badge, Martin's left; both asked by content so
    // that a remembered answer, given without asking, leaves only the other to answer.
    QStringList asked;
    std::function<void(QWidget&)> answer = [&](QWidget& modal) {
        auto& dialog = static_cast<TOKBottomDlg&>(modal);
        const QString name = DecodeCp1252(dialog.LeftTable().cell(1, 1));
        asked << name;
        WhenModalShown<TOKBottomDlg>(answer);
        if (name.startsWith(QStringLiteral("Gar"))) {
            ClickCell(dialog.StringGrid2, 1, 0);
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
        }
    };
    const auto startAnswering = [&] {
        WhenModalShown<TOKBottomDlg>(answer);
        QTest::mouseClick(form_->SpeedButton3, Qt::LeftButton);
        CancelPendingModalWaits();
    };

    loadExamplesAndCompareNames();
    startAnswering();
    QCOMPARE(asked.size(), 2);
    // The suggestions ticked at first, a pair made by hand, and a pair said to be two people.
    ClickTab(form_->PageControl1, 1);
    WhenModalShown<TSuggestionsDlg>([](QWidget& modal) {
        QTest::mouseClick(static_cast<TSuggestionsDlg&>(modal).MergeButton, Qt::LeftButton);
    });
    RightClick(form_->StringGrid5->viewport());
    ClickMenuItem(OpenMenu(), QStringLiteral("Proposer des correspondances..."));
    ClickCell(form_->StringGrid5, 0, 1);
    ClickCell(form_->StringGrid6, 0, 1);
    QTest::mouseClick(form_->SpeedButton21, Qt::LeftButton);
    ClickCell(form_->StringGrid5, 0, 1);
    ClickCell(form_->StringGrid6, 0, 1);
    RightClick(form_->StringGrid6->viewport(), CellPos(form_->StringGrid6, 0, 1));
    ClickMenuItem(OpenMenu(), QStringLiteral("Pas la même personne"));
    QVERIFY2(form_->StatusNote->text().startsWith(QStringLiteral("Pas la même personne")),
             qPrintable(form_->StatusNote->text()));
    const qsizetype decided = static_cast<qsizetype>(form_->Decisions.size());
    // The answer, the pair by hand, the suggestions, the refusal.
    QVERIFY2(decided >= 4, qPrintable(QString::number(decided)));
    const Saves first = saveAll("premiere");

    // The program's next run on the same layouts: the choices and the decisions come back;
    // taken, they give the same tables.
    closeWindowsKeepingFolder();
    LoadBothTables(*form_, kExamples + "/eleves-vie-scolaire.csv",
                   kExamples + "/eleves-cantine.csv");
    QCOMPARE(static_cast<qsizetype>(form_->Decisions.size()), decided);
    QString offered;
    WhenModalShown<QMessageBox>([&](QWidget& modal) {
        auto& box = static_cast<QMessageBox&>(modal);
        offered = box.text();
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == QStringLiteral("Oui")) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
    });
    asked.clear();
    startAnswering();
    QVERIFY2(offered.endsWith(QStringLiteral("décisions de la dernière fois s'appliquent. Les "
                                             "appliquer ?")),
             qPrintable(offered));
    // Garçon's two badges hold the same name: her remembered answer cannot tell them apart, so
    // she is asked again, and answered as before.
    QVERIFY(asked.contains(QStringLiteral("Garçon")));
    const Saves second = saveAll("seconde");
    QCOMPARE(second.merged, first.merged);
    QCOMPARE(second.unmerged1, first.unmerged1);
    QCOMPARE(second.unmerged2, first.unmerged2);
    // The replay is one step: undone, the tables of the exact merge are back.
    QCOMPARE(form_->History.undoSteps(), size_t{1});
}

namespace {

// Marks a field-list item "Identifiant" through its menu, as a user does.
void MarkIdentifier(QListWidget* list, int item) {
    const QPoint at = list->visualItemRect(list->item(item)).center();
    QTimer::singleShot(50, [] {
        QMenu* menu = OpenMenu();
        QVERIFY(menu != nullptr);
        ClickMenuItem(menu, QStringLiteral("Identifiant"));
    });
    RightClick(list->viewport(), at);
}

} // namespace

void WindowHandWorkTest::aDecisionKeyedOnIdentifiersSurvivesACorrectedSpelling() {
    const QString table1 = writeFixture("eleves.csv", "Nom;Pr\xE9nom;Num\xE9ro\r\n"
                                                      "Durand;Paul;E1\r\nMorel;Anne;E2\r\n");
    const auto run = [&](const QByteArray& table2, bool decide) {
        LoadBothTables(*form_, table1, writeFixture("cantine.csv", table2));
        if (decide) {
            TickAllAndCompare(*form_, {1});
        } else {
            // The second time the fields and ticks are put back for the same layouts.
            QCOMPARE(form_->Slots.table1Fields, (SlotColumns{1, 0, 0, 0}));
            QCOMPARE(TickedCount(form_->CheckListBox1), 3);
        }
        MarkIdentifier(form_->CheckListBox1, 2);
        MarkIdentifier(form_->CheckListBox2, 2);
        QCOMPARE(IdentifierColumns(form_->CheckListBox1), std::vector<int>{3});
        QCOMPARE(IdentifierColumns(form_->CheckListBox2), std::vector<int>{3});
        if (!decide) {
            WhenModalShown<QMessageBox>([](QWidget& modal) {
                for (QAbstractButton* button : static_cast<QMessageBox&>(modal).buttons()) {
                    if (button->text() == QStringLiteral("Oui")) {
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
                }
            });
        }
        QTest::mouseClick(form_->SpeedButton3, Qt::LeftButton);
        CancelPendingModalWaits();
        if (decide) {
            // Durand and DURANT, left apart by the exact rule, joined by hand.
            ClickTab(form_->PageControl1, 1);
            ClickCell(form_->StringGrid5, 0, 1);
            ClickCell(form_->StringGrid6, 0, 1);
            QTest::mouseClick(form_->SpeedButton21, Qt::LeftButton);
        }
    };
    run("NOM;PRENOM;NUMERO\r\nDURANT;PAUL;E1\r\nMOREL;ANNE;E2\r\n", true);
    QCOMPARE(form_->MergedTable.rowCount(), 3);
    // Next time the table-2 name is spelled another way: the identifiers find the pair again.
    closeWindowsKeepingFolder();
    run("NOM;PRENOM;NUMERO\r\nDURANS;PAUL;E1\r\nMOREL;ANNE;E2\r\n", false);
    QCOMPARE(form_->MergedTable.rowCount(), 3);
    QCOMPARE(form_->MergedTable.cell(1, 2), "Durand");
    QCOMPARE(form_->MergedTable.cell(4, 2), "DURANS");
    QCOMPARE(form_->Unmerged1.rowCount(), 1);
}

QTEST_MAIN(WindowHandWorkTest)
#include "WindowHandWorkTest.moc"
