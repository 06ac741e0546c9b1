// SPDX-License-Identifier: GPL-3.0-or-later
// The real window on an X server, from start to saved result: both example tables loaded
// through the open dialog, the key columns double-clicked, "Démarrer", the result tables saved
// through their menus and compared byte for byte with what jumelix-cli writes for the same
// choices; an ambiguity resolved by its second candidate and a pair merged by hand; an ENT export
// filtered through its dialog. Screenshots of the main window and of each dialog while it is
// shown are left in the build folder for a reviewer.
#include "support/WindowDriver.h"

#include "app/StartUp.h"
#include "app/Unit1.h"
#include "ent/Unit3.h"
#include "merge/Unit2.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The data row of a grid whose column `col` holds `text`; -1 when none does.
int RowHolding(const TableGrid& grid, int col, std::string_view text) {
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (grid.cell(col, r) == text) {
            return r;
        }
    }
    return -1;
}

} // namespace

class WindowEndToEndTest : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mergeTheExamplesAsTheCommandLineDoes();
    void resolveAnAmbiguityBySecondCandidateAndMergeAPairByHand();
    void filterAnEntExportToPupilsAlreadyConnected();

private:
    // Loads both examples, ticks every field and compares Nom and Prénom with NOM and PRENOM.
    void prepareTheExamples();

    const QString examples_ = QStringLiteral(JUMELIX_EXAMPLES_DIR);
};

void WindowEndToEndTest::init() {
    QVERIFY2(QGuiApplication::platformName() == "xcb", "run me under xvfb-run");
    QVERIFY(openFolder());
    // The window opens maximized, as a user starts it, rather than at the tests' fixed size.
    windows_ = CreateJumelixWindows();
    form_ = windows_.Form1.get();
    form_->showMaximized();
    // Xvfb runs no window manager to act on the maximized state: give it the screen's room.
    form_->setGeometry(form_->screen()->availableGeometry());
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QVERIFY(form_->isMaximized());
    QVERIFY(testModels());
}

void WindowEndToEndTest::cleanup() {
    closeFixture();
}

void WindowEndToEndTest::prepareTheExamples() {
    LoadBothTables(*form_, examples_ + "/eleves-vie-scolaire.csv",
                   examples_ + "/eleves-cantine.csv");
    QCOMPARE(form_->Table1.rowCount(), 15);
    QCOMPARE(form_->Table2.rowCount(), 16);
    TickAllAndCompare(*form_, {1, 2});
    QVERIFY(form_->SpeedButton3->isEnabled());
}

void WindowEndToEndTest::mergeTheExamplesAsTheCommandLineDoes() {
    prepareTheExamples();
    Screenshot(form_, "jumelix-window-tables.png");

    // Two pupils appear twice in the canteen list: each question is answered "Annuler", as the
    // command line's default does.
    int questions = 0;
    std::function<void(QWidget&)> answer = [&](QWidget& modal) {
        ++questions;
        if (questions < 2) {
            WhenModalShown<TOKBottomDlg>(answer);
        }
        QTest::mouseClick(static_cast<TOKBottomDlg&>(modal).CancelBtn, Qt::LeftButton);
    };
    WhenModalShown<TOKBottomDlg>(answer);
    QTest::mouseClick(form_->SpeedButton3, Qt::LeftButton);
    QCOMPARE(questions, 2);
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet3);
    Screenshot(form_, "jumelix-window-merged.png");

    SaveThroughMenu(form_->StringGrid3, "Sauver", dir_->filePath("fusion"));
    form_->PageControl1->setCurrentWidget(form_->TabSheet2);
    SaveThroughMenu(form_->StringGrid5, "Sauver", dir_->filePath("reste1.csv"));
    SaveThroughMenu(form_->StringGrid6, "Sauver", dir_->filePath("reste2.csv"));

    QVERIFY(RunCommandLine(
        {"merge", examples_ + "/eleves-vie-scolaire.csv", examples_ + "/eleves-cantine.csv",
         "--key", "Nom=NOM", "--key", QString::fromUtf8("Prénom=PRENOM"), "--merged",
         dir_->filePath("cli-fusion.csv"), "--unmerged1", dir_->filePath("cli-reste1.csv"),
         "--unmerged2", dir_->filePath("cli-reste2.csv")}));

    const QByteArray merged = ReadFile(dir_->filePath("fusion.csv"));
    QCOMPARE(merged.count("\r\n"), 10);
    QCOMPARE(merged, ReadFile(dir_->filePath("cli-fusion.csv")));
    QCOMPARE(ReadFile(dir_->filePath("reste1.csv")), ReadFile(dir_->filePath("cli-reste1.csv")));
    QCOMPARE(ReadFile(dir_->filePath("reste2.csv")), ReadFile(dir_->filePath("cli-reste2.csv")));
}

void WindowEndToEndTest::resolveAnAmbiguityBySecondCandidateAndMergeAPairByHand() {
    prepareTheExamples();
    // Garçon Anaïs comes first (table 1 is sorted by name): her second badge, B1018, is clicked.
    // Martin Léa comes next and is left unmerged, to be paired by hand below.
    QList<QByteArray> askedAbout;
    std::function<void(QWidget&)> answer = [&](QWidget& modal) {
        auto& dialog = static_cast<TOKBottomDlg&>(modal);
        askedAbout << QByteArray::fromStdString(std::string(dialog.LeftTable().cell(1, 1)));
        if (askedAbout.size() == 1) {
            WhenModalShown<TOKBottomDlg>(answer);
            ClickCell(dialog.StringGrid2, 1, 0);
            DialogScreenshot(dialog, "jumelix-window-ambiguity-dialog.png");
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
        }
    };
    WhenModalShown<TOKBottomDlg>(answer);
    QTest::mouseClick(form_->SpeedButton3, Qt::LeftButton);
    QCOMPARE(askedAbout, QList<QByteArray>({"Gar\xE7on", "Martin"}));

    // Martin Léa with her second badge, B1017, picked in the two unmerged grids.
    ClickTab(form_->PageControl1, 1);
    const int left = RowHolding(form_->Unmerged1, 1, "Martin");
    const int right = RowHolding(form_->Unmerged2, 3, "B1017");
    QVERIFY(left > 0 && right > 0);
    ClickCell(form_->StringGrid5, left - 1, 1);
    ClickCell(form_->StringGrid6, right - 1, 1);
    QTest::mouseClick(form_->SpeedButton21, Qt::LeftButton);
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet2);
    QCOMPARE(RowHolding(form_->Unmerged1, 1, "Martin"), -1);
    QCOMPARE(RowHolding(form_->Unmerged2, 3, "B1017"), -1);
    Screenshot(form_, "jumelix-window-manual-merge.png");

    // The merged table is the command line's (which leaves both pupils unmerged) with Garçon
    // Anaïs in her place and Martin Léa appended.
    ClickTab(form_->PageControl1, 2);
    SaveThroughMenu(form_->StringGrid3, "Sauver", dir_->filePath("fusion.csv"));
    QVERIFY(RunCommandLine({"merge", examples_ + "/eleves-vie-scolaire.csv",
                            examples_ + "/eleves-cantine.csv", "--key", "Nom=NOM", "--key",
                            QString::fromUtf8("Prénom=PRENOM"), "--merged",
                            dir_->filePath("cli-fusion.csv")}));
    QList<QByteArray> expected = ReadFile(dir_->filePath("cli-fusion.csv")).split('\n');
    const auto girard = std::find_if(expected.begin(), expected.end(), [](const QByteArray& line) {
        return line.startsWith("Girard;");
    });
    QVERIFY(girard != expected.end());
    expected.insert(girard, "Gar\xE7on;Ana\xEFs;6B;27/03/2014;Demi-pensionnaire;Mme Gar\xE7on;"
                            "GARCON;ANAIS;B1018;2,00\r");
    expected.insert(expected.size() - 1,
                    "Martin;L\xE9"
                    "a;5B;02/11/2013;Externe;M. Martin;MARTIN;LEA;B1017;0,00\r");
    QCOMPARE(ReadFile(dir_->filePath("fusion.csv")), expected.join('\n'));
}

void WindowEndToEndTest::filterAnEntExportToPupilsAlreadyConnected() {
    const QString entExport = examples_ + "/ENT-Identifiants/export-ent-college.csv";
    Qt::CursorShape cursorWhileAsked = Qt::ArrowCursor;
    AnswerFileDialog(entExport);
    WhenModalShown<TOKBottomDlg1>([&cursorWhileAsked](QWidget& modal) {
        auto& dialog = static_cast<TOKBottomDlg1&>(modal);
        if (const QCursor* cursor = QApplication::overrideCursor()) {
            cursorWhileAsked = cursor->shape();
        }
        QTest::mouseClick(dialog.RadioButton3, Qt::LeftButton);
        QTest::mouseClick(dialog.RadioButton7, Qt::LeftButton);
        DialogScreenshot(dialog, "jumelix-window-ent-dialog.png");
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    QTest::mouseClick(form_->SpeedButton2, Qt::LeftButton);
    QCOMPARE(cursorWhileAsked, Qt::WaitCursor);
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    SaveThroughMenu(form_->StringGrid2, "Sauver", dir_->filePath("eleves-connectes.csv"));
    QByteArray shown;
    QVERIFY(RunCommandLine(
        {"show", entExport, "--ent-profile", "pupils", "--ent-connection", "already"}, &shown));
    QCOMPARE(ReadFile(dir_->filePath("eleves-connectes.csv")), shown);
    QCOMPARE(form_->Table2.rowCount(), 6);
}

QTEST_MAIN(WindowEndToEndTest)
#include "WindowEndToEndTest.moc"
