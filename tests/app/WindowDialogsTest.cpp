// SPDX-License-Identifier: GPL-3.0-or-later
// The window with its two dialogs, driven as a user drives them: "Démarrer" asking about each
// ambiguous row, the button that merges two unmerged rows by hand, and an ENT export loaded
// through the filter dialog, its result saved and compared with what jumelix-cli shows.
#include "support/WindowDriver.h"

#include "app/StartUp.h"
#include "app/Unit1.h"
#include "ent/Unit3.h"
#include "merge/Unit2.h"

#include <QCursor>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <string_view>

namespace {

// Table 1: three pupils; "Prénom" in Windows-1252.
const QByteArray kPupils = "Nom;Pr\xE9nom;Classe\r\n"
                           "Durand;Paul;6A\r\n"
                           "Morel;Anne;5B\r\n"
                           "Petit;Luc;4C\r\n";
// Durand twice: one question on the name alone; Morel once; Roux without partner.
const QByteArray kOneAmbiguity = "NOM;PRENOM;Badge\r\n"
                                 "DURAND;PAUL;B1\r\n"
                                 "DURAND;PAUL;B2\r\n"
                                 "MOREL;ANNE;B3\r\n"
                                 "ROUX;EVE;B4\r\n";
// Durand twice, then Morel three times: two questions in one run.
const QByteArray kTwoAmbiguities = "NOM;PRENOM;Badge\r\n"
                                   "DURAND;PAUL;B1\r\n"
                                   "DURAND;PAUL;B2\r\n"
                                   "MOREL;ANNE;B3\r\n"
                                   "MOREL;ANNE;B4\r\n"
                                   "MOREL;ANNE;B5\r\n"
                                   "ROUX;EVE;B6\r\n";
// Nobody of table 1: every row of both tables stays unmerged.
const QByteArray kNoPartner = "NOM;PRENOM;Badge\r\n"
                              "BLANC;EVE;B7\r\n"
                              "ROUX;LEA;B8\r\n";
// Durand and Morel each found once: only Petit stays, on the left.
const QByteArray kEveryonePaired = "NOM;PRENOM;Badge\r\n"
                                   "DURAND;PAUL;B1\r\n"
                                   "MOREL;ANNE;B3\r\n";

const QString kEntExport =
    QStringLiteral(JUMELIX_EXAMPLES_DIR) + "/ENT-Identifiants/export-ent-college.csv";

// The ways of leaving a dialog.
enum class Answer { Ok, Enter, SecondCandidateThenOk, Cancel, Escape, CloseBox };

// Leaves a dialog as `answer` says; `ok` and `cancel` are its two buttons.
void Leave(QDialog& dialog, Answer answer, QPushButton* ok, QPushButton* cancel) {
    switch (answer) {
    case Answer::Ok:
    case Answer::SecondCandidateThenOk:
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
    case Answer::Enter:
        PressKey(dialog, Qt::Key_Return);
        break;
    case Answer::Cancel:
        QTest::mouseClick(cancel, Qt::LeftButton);
        break;
    case Answer::Escape:
        PressKey(dialog, Qt::Key_Escape);
        break;
    case Answer::CloseBox:
        // What the window's close box sends.
        dialog.close();
        break;
    }
}

QByteArray Bytes(std::string_view cell) {
    return {cell.data(), static_cast<qsizetype>(cell.size())};
}

// One row of a table as its cells, columns 1 to the last.
QList<QByteArray> CellsOfRow(const TableGrid& grid, int row) {
    QList<QByteArray> cells;
    for (int c = 1; c < grid.colCount(); ++c) {
        cells << Bytes(grid.cell(c, row));
    }
    return cells;
}

// Column `col` of the data rows of a table.
QList<QByteArray> Column(const TableGrid& grid, int col) {
    QList<QByteArray> values;
    for (int r = 1; r < grid.rowCount(); ++r) {
        values << Bytes(grid.cell(col, r));
    }
    return values;
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class WindowDialogsTest : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void answerToTheAmbiguityDecidesTheMerge_data();
    void answerToTheAmbiguityDecidesTheMerge();
    void chosenCandidateRowCarriesOverToTheNextQuestion();
    void manualMergeWaitsForBothRowsToBePickedAgain();
    void manualMergeTakesTheClickedRowsNotAWidenedRange();
    void manualMergeWithoutADataRowOnOneSideChangesNothing_data();
    void manualMergeWithoutADataRowOnOneSideChangesNothing();
    void manualMergeTakesFieldsByPositionAfterAReload_data();
    void manualMergeTakesFieldsByPositionAfterAReload();
    void entExportLoadedThroughTheDialogMatchesTheCommandLine_data();
    void entExportLoadedThroughTheDialogMatchesTheCommandLine();
    void firstEntLoadConfirmedAtOnceRemovesOnlyRepeatedIdentifiers();
    void secondEntLoadOffersTheChoicesOfTheFirst();

private:
    // Loads both tables, ticks Nom (table 1) and Badge (table 2) and names Nom against NOM.
    void prepareMerge(const QByteArray& table2);
    void start();
    void mergeByHand();
};

void WindowDialogsTest::init() {
    QVERIFY(openFixture());
}

void WindowDialogsTest::cleanup() {
    closeFixture();
}

void WindowDialogsTest::prepareMerge(const QByteArray& table2) {
    load(form_->SpeedButton1, writeFixture("eleves.csv", kPupils));
    load(form_->SpeedButton2, writeFixture("cantine.csv", table2));
    Tick(form_->CheckListBox1, 0);
    Tick(form_->CheckListBox2, 2);
    DoubleClickCell(form_->StringGrid1, 1, 1);
    DoubleClickCell(form_->StringGrid2, 1, 1);
    QVERIFY(form_->SpeedButton3->isEnabled());
}

void WindowDialogsTest::start() {
    QTest::mouseClick(form_->SpeedButton3, Qt::LeftButton);
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet3);
    ClickTab(form_->PageControl1, 1);
}

void WindowDialogsTest::mergeByHand() {
    QTest::mouseClick(form_->SpeedButton21, Qt::LeftButton);
    // The click shows no message and never leaves the unmerged rows' page.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet2);
}

void WindowDialogsTest::answerToTheAmbiguityDecidesTheMerge_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("mergedBadge"); // empty: Durand left unmerged
    QTest::newRow("OK with no row touched") << Answer::Ok << QByteArray("B1");
    QTest::newRow("Enter with no row touched") << Answer::Enter << QByteArray("B1");
    QTest::newRow("second candidate clicked, OK")
        << Answer::SecondCandidateThenOk << QByteArray("B2");
    QTest::newRow("Annuler") << Answer::Cancel << QByteArray();
    QTest::newRow("Escape") << Answer::Escape << QByteArray();
    QTest::newRow("close box") << Answer::CloseBox << QByteArray();
}

void WindowDialogsTest::answerToTheAmbiguityDecidesTheMerge() {
    QFETCH(Answer, answer);
    QFETCH(QByteArray, mergedBadge);
    prepareMerge(kOneAmbiguity);
    int questions = 0;
    QWidget* pageBehind = nullptr;
    QList<QByteArray> askedAbout;
    QList<QByteArray> candidates;
    QWidget* asking = nullptr;
    WhenModalShown<TOKBottomDlg>([&](QWidget& modal) {
        auto& dialog = static_cast<TOKBottomDlg&>(modal);
        asking = &dialog;
        ++questions;
        pageBehind = form_->PageControl1->currentWidget();
        askedAbout = CellsOfRow(dialog.LeftTable(), 1);
        candidates = Column(dialog.RightTable(), 3);
        if (answer == Answer::SecondCandidateThenOk) {
            ClickCell(dialog.StringGrid2, 1, 0);
        }
        Leave(dialog, answer, dialog.OKBtn, dialog.CancelBtn);
    });
    start();
    QCOMPARE(questions, 1);
    QCOMPARE(asking, windows_.OKBottomDlg);
    QCOMPARE(pageBehind, form_->TabSheet2);
    QCOMPARE(askedAbout, QList<QByteArray>({"Durand", "Paul", "6A"}));
    QCOMPARE(candidates, QList<QByteArray>({"B1", "B2"}));
    // Morel is always merged with B3; Durand only when a candidate was taken.
    if (mergedBadge.isEmpty()) {
        QCOMPARE(Column(form_->MergedTable, 2), QList<QByteArray>({"B3"}));
        QCOMPARE(Column(form_->Unmerged1, 1), QList<QByteArray>({"Durand", "Petit"}));
        QCOMPARE(Column(form_->Unmerged2, 3), QList<QByteArray>({"B1", "B2", "B4"}));
    } else {
        QCOMPARE(Column(form_->MergedTable, 1), QList<QByteArray>({"Durand", "Morel"}));
        QCOMPARE(Column(form_->MergedTable, 2), QList<QByteArray>({mergedBadge, "B3"}));
        QCOMPARE(Column(form_->Unmerged1, 1), QList<QByteArray>({"Petit"}));
        const QByteArray otherBadge = mergedBadge == "B1" ? "B2" : "B1";
        QCOMPARE(Column(form_->Unmerged2, 3), QList<QByteArray>({otherBadge, "B4"}));
    }
}

void WindowDialogsTest::chosenCandidateRowCarriesOverToTheNextQuestion() {
    prepareMerge(kTwoAmbiguities);
    // Durand: the second of two candidates is clicked. Morel: OK at once takes the second of
    // three, the row left current by the first question.
    QList<int> candidateCounts;
    QList<QWidget*> pagesBehind;
    QList<QWidget*> askingDialogs;
    std::function<void(QWidget&)> answer = [&](QWidget& modal) {
        auto& dialog = static_cast<TOKBottomDlg&>(modal);
        askingDialogs << &dialog;
        candidateCounts << dialog.RightTable().rowCount() - 1;
        pagesBehind << form_->PageControl1->currentWidget();
        if (candidateCounts.size() == 1) {
            WhenModalShown<TOKBottomDlg>(answer);
            ClickCell(dialog.StringGrid2, 1, 0);
        }
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    };
    WhenModalShown<TOKBottomDlg>(answer);
    start();
    QCOMPARE(candidateCounts, QList<int>({2, 3}));
    // The one dialog of the program asks every question.
    QCOMPARE(askingDialogs, QList<QWidget*>({windows_.OKBottomDlg, windows_.OKBottomDlg}));
    QCOMPARE(pagesBehind, QList<QWidget*>({form_->TabSheet2, form_->TabSheet2}));
    QCOMPARE(Column(form_->MergedTable, 1), QList<QByteArray>({"Durand", "Morel"}));
    QCOMPARE(Column(form_->MergedTable, 2), QList<QByteArray>({"B2", "B4"}));
    QCOMPARE(Column(form_->Unmerged2, 3), QList<QByteArray>({"B1", "B3", "B5", "B6"}));
}

void WindowDialogsTest::manualMergeWaitsForBothRowsToBePickedAgain() {
    prepareMerge(kNoPartner);
    start();
    // The run found no pair: the merged table holds only its header.
    QCOMPARE(form_->MergedTable.rowCount(), 1);
    QCOMPARE(CellsOfRow(form_->MergedTable, 0), QList<QByteArray>({"Nom", "Badge"}));
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet2);

    // The run selects the top rows; the button names them. A double-click on it joins them
    // once: the second click finds no pair chosen.
    QVERIFY(form_->SpeedButton21->isEnabled());
    QCOMPARE(form_->SpeedButton21->toolTip(),
             QString("Joindre : Durand (ligne 1) \u2194 BLANC (ligne 1)"));
    QCOMPARE(form_->StatusNote->text(), form_->SpeedButton21->toolTip());
    // A double-click as the window system delivers it: a click, then a second press.
    QTest::mouseClick(form_->SpeedButton21, Qt::LeftButton);
    QTest::mouseDClick(form_->SpeedButton21, Qt::LeftButton);
    QCOMPARE(form_->MergedTable.rowCount(), 2);
    QCOMPARE(form_->MergedTable.cell(0, 1), "1");
    QCOMPARE(CellsOfRow(form_->MergedTable, 1), QList<QByteArray>({"Durand", "B7"}));
    // The header row stays unfixed, shown above the new row as an ordinary row.
    QCOMPARE(form_->StringGrid3->model()->index(0, 0).data().toString(), QString("Nom"));
    QCOMPARE(form_->StringGrid3->model()->index(1, 0).data().toString(), QString("Durand"));
    QCOMPARE(form_->Unmerged1.currentRow(), 0);
    QCOMPARE(form_->Unmerged2.currentRow(), 0);
    QVERIFY(!form_->SpeedButton21->isEnabled());
    QCOMPARE(form_->StringGrid5->model()->index(0, 1).data().toString(), QString("Morel"));

    // One side picked is not a pair; even a row current through the keyboard's focus without
    // being selected is none.
    ClickCell(form_->StringGrid5, 0, 1);
    QVERIFY(!form_->SpeedButton21->isEnabled());
    form_->StringGrid6->setFocus();
    form_->StringGrid6->selectionModel()->setCurrentIndex(form_->StringGrid6->model()->index(0, 0),
                                                          QItemSelectionModel::NoUpdate);
    QVERIFY(!form_->SpeedButton21->isEnabled());
    form_->SpeedButton21->click();
    QCOMPARE(form_->MergedTable.rowCount(), 2);

    // Both picked: joined.
    ClickCell(form_->StringGrid6, 0, 1);
    QVERIFY(form_->SpeedButton21->isEnabled());
    mergeByHand();
    QCOMPARE(form_->MergedTable.rowCount(), 3);
    QCOMPARE(form_->MergedTable.cell(0, 2), "2");
    QCOMPARE(CellsOfRow(form_->MergedTable, 2), QList<QByteArray>({"Morel", "B8"}));
    // The right side has run out: only its header is left, no longer fixed, and current.
    QCOMPARE(form_->Unmerged2.rowCount(), 1);
    QCOMPARE(form_->Unmerged2.fixedRows(), 0);
    QCOMPARE(form_->Unmerged2.currentRow(), 0);
    QCOMPARE(Column(form_->Unmerged1, 1), QList<QByteArray>({"Petit"}));
    // Petit keeps the number it had in table 1: nothing is renumbered.
    QCOMPARE(form_->Unmerged1.cell(0, 1), "3");

    ClickCell(form_->StringGrid5, 0, 1);
    QVERIFY(!form_->SpeedButton21->isEnabled());
    QCOMPARE(form_->MergedTable.rowCount(), 3);
    QCOMPARE(form_->StringGrid3->model()->rowCount(), 3);
}

void WindowDialogsTest::manualMergeTakesTheClickedRowsNotAWidenedRange() {
    prepareMerge(kNoPartner);
    start();
    // Morel clicked, then Petit Shift-clicked: both highlighted, Morel still the selected row.
    ClickCell(form_->StringGrid5, 1, 1);
    QTest::mouseClick(form_->StringGrid5->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      CellPos(form_->StringGrid5, 2, 1));
    QCOMPARE(form_->StringGrid5->selectionModel()->selectedRows().size(), 2);
    ClickCell(form_->StringGrid6, 1, 1);
    mergeByHand();
    QCOMPARE(CellsOfRow(form_->MergedTable, 1), QList<QByteArray>({"Morel", "B8"}));
    QCOMPARE(Column(form_->Unmerged1, 1), QList<QByteArray>({"Durand", "Petit"}));
    QCOMPARE(Column(form_->Unmerged2, 3), QList<QByteArray>({"B7"}));
    // No row stays chosen after the join: both grids wait for the next pick.
    QCOMPARE(form_->Unmerged1.currentRow(), 0);
    QCOMPARE(form_->Unmerged2.currentRow(), 0);
    QVERIFY(form_->StringGrid5->selectionModel()->selectedRows().isEmpty());
    QVERIFY(!form_->SpeedButton21->isEnabled());
}

void WindowDialogsTest::manualMergeWithoutADataRowOnOneSideChangesNothing_data() {
    QTest::addColumn<bool>("runFirst");
    QTest::newRow("before any run") << false;
    QTest::newRow("run left rows on the left only") << true;
}

void WindowDialogsTest::manualMergeWithoutADataRowOnOneSideChangesNothing() {
    QFETCH(bool, runFirst);
    if (runFirst) {
        prepareMerge(kEveryonePaired);
        start();
        QCOMPARE(form_->Unmerged2.rowCount(), 1);
    } else {
        ClickTab(form_->PageControl1, 1);
    }
    const int mergedRows = form_->MergedTable.rowCount();
    const QList<QByteArray> leftBefore = Column(form_->Unmerged1, 1);
    const QList<QByteArray> mergedBefore = Column(form_->MergedTable, 1);
    mergeByHand();
    QCOMPARE(form_->MergedTable.rowCount(), mergedRows);
    QCOMPARE(Column(form_->MergedTable, 1), mergedBefore);
    QCOMPARE(Column(form_->Unmerged1, 1), leftBefore);
    QCOMPARE(form_->Unmerged2.rowCount(), 1);
}

void WindowDialogsTest::manualMergeTakesFieldsByPositionAfterAReload_data() {
    QTest::addColumn<QByteArray>("reloaded");
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<QList<QByteArray>>("mergedRow");
    // The unmerged rows hold Nom, Prénom and Classe; the merged table has room for three values.
    QTest::newRow("reloaded table wider than the unmerged rows")
        << QByteArray("Nom;Pr\xE9nom;Classe;Ville;Mail\r\nX;Y;Z;V;M\r\n") << QList<int>{0, 4}
        << QList<QByteArray>{"Durand", "", "B7"};
    QTest::newRow("reloaded table narrower than the unmerged rows")
        << QByteArray("Ville;CP\r\nLyon;69000\r\n") << QList<int>{1}
        << QList<QByteArray>{"Paul", "B7", ""};
}

void WindowDialogsTest::manualMergeTakesFieldsByPositionAfterAReload() {
    QFETCH(QByteArray, reloaded);
    QFETCH(QList<int>, ticks);
    QFETCH(QList<QByteArray>, mergedRow);
    prepareMerge(kNoPartner);
    Tick(form_->CheckListBox1, 1); // Prénom as well: three values per merged row
    start();
    QCOMPARE(CellsOfRow(form_->MergedTable, 0), QList<QByteArray>({"Nom", "Pr\xE9nom", "Badge"}));

    load(form_->SpeedButton1, writeFixture("autre.csv", reloaded));
    for (const int item : ticks) {
        Tick(form_->CheckListBox1, item);
    }
    ClickTab(form_->PageControl1, 1);
    mergeByHand();
    QCOMPARE(form_->MergedTable.rowCount(), 2);
    QCOMPARE(CellsOfRow(form_->MergedTable, 1), mergedRow);
    QCOMPARE(Column(form_->Unmerged1, 1), QList<QByteArray>({"Morel", "Petit"}));
}

void WindowDialogsTest::entExportLoadedThroughTheDialogMatchesTheCommandLine_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("pupilsAlreadyConnected");
    QTest::addColumn<QStringList>("cliOptions");
    QTest::newRow("Elèves, déjà connectés, OK")
        << Answer::Ok << true
        << QStringList{"--ent-profile", "pupils", "--ent-connection", "already"};
    QTest::newRow("OK at once") << Answer::Ok << false << QStringList{};
    QTest::newRow("Annuler") << Answer::Cancel << false << QStringList{"--ent-cancel"};
    QTest::newRow("Escape") << Answer::Escape << false << QStringList{"--ent-cancel"};
    QTest::newRow("close box") << Answer::CloseBox << false << QStringList{"--ent-cancel"};
}

void WindowDialogsTest::entExportLoadedThroughTheDialogMatchesTheCommandLine() {
    QFETCH(Answer, answer);
    QFETCH(bool, pupilsAlreadyConnected);
    QFETCH(QStringList, cliOptions);
    bool asked = false;
    Qt::CursorShape cursorWhileAsked = Qt::ArrowCursor;
    QWidget* asking = nullptr;
    AnswerFileDialog(kEntExport);
    WhenModalShown<TOKBottomDlg1>([&](QWidget& modal) {
        auto& dialog = static_cast<TOKBottomDlg1&>(modal);
        asking = &dialog;
        asked = true;
        if (const QCursor* cursor = QApplication::overrideCursor()) {
            cursorWhileAsked = cursor->shape();
        }
        if (pupilsAlreadyConnected) {
            QTest::mouseClick(dialog.RadioButton3, Qt::LeftButton);
            QTest::mouseClick(dialog.RadioButton7, Qt::LeftButton);
        }
        Leave(dialog, answer, dialog.OKBtn, dialog.CancelBtn);
    });
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
    QVERIFY(asked);
    QCOMPARE(asking, windows_.OKBottomDlg1);
    QCOMPARE(cursorWhileAsked, Qt::WaitCursor);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(form_->TableLoaded);

    const QString saved = dir_->filePath("ent.csv");
    AnswerFileDialog(saved);
    RightClick(form_->StringGrid1->viewport());
    ClickMenuItem(OpenMenu(), "Sauver");
    QByteArray shown;
    QVERIFY(RunCommandLine(QStringList{"show", kEntExport} + cliOptions, &shown));
    QCOMPARE(ReadFile(saved), shown);
    QCOMPARE(form_->CheckListBox1->count(), form_->Table1.colCount() - 1);
    if (pupilsAlreadyConnected) {
        const QList<QByteArray> profiles = Column(form_->Table1, 4);
        QCOMPARE(QSet<QByteArray>(profiles.begin(), profiles.end()), QSet<QByteArray>({"Eleve"}));
    }
}

void WindowDialogsTest::firstEntLoadConfirmedAtOnceRemovesOnlyRepeatedIdentifiers() {
    // The identifiers of the export, in file order, each kept once.
    const QList<QByteArray> lines = ReadFile(kEntExport).split('\n');
    QList<QByteArray> firstOfEachUid;
    QSet<QByteArray> seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(';');
        if (fields.size() > 1 && !seen.contains(fields[1])) {
            seen.insert(fields[1]);
            firstOfEachUid << fields[1];
        }
    }
    QVERIFY(firstOfEachUid.size() < lines.size() - 2); // the export repeats some identifiers

    AnswerFileDialog(kEntExport);
    WhenModalShown<TOKBottomDlg1>([](QWidget& modal) { PressKey(modal, Qt::Key_Return); });
    QTest::mouseClick(form_->SpeedButton2, Qt::LeftButton);
    // Every profile and connection state is kept; only the repeats are gone.
    QCOMPARE(Column(form_->Table2, 2), firstOfEachUid);
    QCOMPARE(form_->Table2.colCount(), 12);
}

void WindowDialogsTest::secondEntLoadOffersTheChoicesOfTheFirst() {
    AnswerFileDialog(kEntExport);
    WhenModalShown<TOKBottomDlg1>([](QWidget& modal) {
        auto& dialog = static_cast<TOKBottomDlg1&>(modal);
        QTest::mouseClick(dialog.RadioButton3, Qt::LeftButton);
        QTest::mouseClick(dialog.RadioButton7, Qt::LeftButton);
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);

    bool pupilsAndAlreadyOffered = false;
    AnswerFileDialog(kEntExport);
    WhenModalShown<TOKBottomDlg1>([&pupilsAndAlreadyOffered](QWidget& modal) {
        auto& dialog = static_cast<TOKBottomDlg1&>(modal);
        pupilsAndAlreadyOffered =
            dialog.RadioButton3->isChecked() && dialog.RadioButton7->isChecked();
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    QTest::mouseClick(form_->SpeedButton2, Qt::LeftButton);
    QVERIFY(pupilsAndAlreadyOffered);
    QCOMPARE(form_->Table2.rowCount(), form_->Table1.rowCount());
    for (int r = 0; r < form_->Table1.rowCount(); ++r) {
        QCOMPARE(CellsOfRow(form_->Table2, r), CellsOfRow(form_->Table1, r));
    }
}

QTEST_MAIN(WindowDialogsTest)
#include "WindowDialogsTest.moc"
