// The real window on an X server, from start to saved result: both example tables loaded
// through the open dialog, the key columns double-clicked, "Démarrer", the three result tables
// saved through their menus and compared byte for byte with what jumelix-cli writes for the
// same choices. Screenshots of the main window are left in the build folder for a reviewer.
#include "WindowDriver.h"

#include "app/StartUp.h"
#include "app/Unit1.h"
#include "merge/Unit2.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

void SaveThroughMenu(GridView* grid, const QString& caption, const QString& path) {
    AnswerFileDialog(path);
    RightClick(grid->viewport());
    QMenu* menu = OpenMenu();
    QVERIFY(menu != nullptr);
    ClickMenuItem(menu, caption);
}

void Screenshot(TForm1* form, const QString& name) {
    QApplication::processEvents();
    const QPixmap shot = form->screen()->grabWindow(form->winId());
    const QString path = QStringLiteral(JUMELIX_SCREENSHOT_DIR) + "/" + name;
    QVERIFY2(shot.save(path), qPrintable(path));
    qInfo("screenshot: %s", qPrintable(path));
}

} // namespace

class WindowEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void mergeTheExamplesAsTheCommandLineDoes();
};

void WindowEndToEndTest::mergeTheExamplesAsTheCommandLineDoes() {
    QVERIFY2(QGuiApplication::platformName() == "xcb", "run me under xvfb-run");
    QTemporaryDir out;
    const QString examples = QStringLiteral(JUMELIX_EXAMPLES_DIR);
    JumelixWindows windows = CreateJumelixWindows();
    TForm1* form = windows.Form1.get();
    form->showMaximized();
    // Xvfb runs no window manager to act on the maximized state: give it the screen's room.
    form->setGeometry(form->screen()->availableGeometry());
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QVERIFY(form->isMaximized());

    AnswerFileDialog(examples + "/eleves-vie-scolaire.csv");
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    AnswerFileDialog(examples + "/eleves-cantine.csv");
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    QCOMPARE(form->Table1.rowCount(), 15);
    QCOMPARE(form->Table2.rowCount(), 16);
    TickAll(form->CheckListBox1);
    TickAll(form->CheckListBox2);

    // Nom and Prénom of table 1 against NOM and PRENOM of table 2.
    DoubleClickCell(form->StringGrid1, 1, 1);
    DoubleClickCell(form->StringGrid1, 1, 2);
    DoubleClickCell(form->StringGrid2, 1, 1);
    DoubleClickCell(form->StringGrid2, 1, 2);
    QVERIFY(form->SpeedButton3->isEnabled());
    Screenshot(form, "jumelix-window-tables.png");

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
    QTest::mouseClick(form->SpeedButton3, Qt::LeftButton);
    QCOMPARE(questions, 2);
    QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet3);
    Screenshot(form, "jumelix-window-merged.png");

    SaveThroughMenu(form->StringGrid3, "Sauver", out.filePath("fusion"));
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    SaveThroughMenu(form->StringGrid5, "Sauver", out.filePath("reste1.csv"));
    SaveThroughMenu(form->StringGrid6, "Sauver", out.filePath("reste2.csv"));

    QProcess cli;
    cli.start(QStringLiteral(JUMELIX_CLI_PATH),
              {"merge", examples + "/eleves-vie-scolaire.csv", examples + "/eleves-cantine.csv",
               "--key", "Nom=NOM", "--key", QString::fromUtf8("Prénom=PRENOM"), "--merged",
               out.filePath("cli-fusion.csv"), "--unmerged1", out.filePath("cli-reste1.csv"),
               "--unmerged2", out.filePath("cli-reste2.csv")});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);

    const QByteArray merged = ReadFile(out.filePath("fusion.csv"));
    QCOMPARE(merged.count("\r\n"), 10);
    QCOMPARE(merged, ReadFile(out.filePath("cli-fusion.csv")));
    QCOMPARE(ReadFile(out.filePath("reste1.csv")), ReadFile(out.filePath("cli-reste1.csv")));
    QCOMPARE(ReadFile(out.filePath("reste2.csv")), ReadFile(out.filePath("cli-reste2.csv")));
}

QTEST_MAIN(WindowEndToEndTest)
#include "WindowEndToEndTest.moc"
