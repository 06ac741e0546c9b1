// SPDX-License-Identifier: GPL-3.0-or-later
// "Démarrer" on two large tables through the window's own handler on the offscreen platform,
// compared with `jumelix-cli merge` of the same files with the same keys and fields, run in the
// same process lifetime. The tables hold no ambiguity, so no question interrupts the merge.
// Usage: QT_QPA_PLATFORM=offscreen jumelix-window-merge-bench [rows]   (default 1,000,000 rows in
// each table)
#include "WindowBenchmarks.h"
#include "support/WindowDriver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Pupils in the shape of the school exports. Table 2 names its columns as another system does,
// skips every fifth pupil of table 1 and adds pupils of its own, so all three results are large.
void WriteTables(const QString& path1, const QString& path2, int rows) {
    QFile file1(path1);
    QFile file2(path2);
    if (!file1.open(QIODevice::WriteOnly) || !file2.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write the tables\n");
        std::exit(1);
    }
    QByteArray chunk1 = "Nom;Pr\xE9nom;Classe;N\xE9(e) le;R\xE9gime\r\n"; // é
    QByteArray chunk2 = "NOM;PRENOM;BADGE;TARIF\r\n";
    for (int i = 1; i <= rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        chunk1 += "Lef\xE8vre" + n + ";H\xE9l\xE8ne;4C;25/06/2012;Demi-pensionnaire\r\n";
        const int j = i % 5 == 0 ? rows + i : i;
        chunk2 += "Lef\xE8vre" + QByteArray::number(j) + ";H\xE9l\xE8ne;B" + n + ";T2\r\n";
        if (chunk1.size() > (1 << 20)) {
            file1.write(chunk1);
            file2.write(chunk2);
            chunk1.clear();
            chunk2.clear();
        }
    }
    file1.write(chunk1);
    file2.write(chunk2);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int rows = RowsAsked(argc, argv);
    QTemporaryDir dir;
    const QString path1 = dir.filePath("vie-scolaire.csv");
    const QString path2 = dir.filePath("cantine.csv");
    WriteTables(path1, path2, rows);

    const double cliSeconds = TimedCommandLine(
        {"merge", path1, path2, "--key", "Nom=NOM", "--key", QString::fromUtf8("Prénom=PRENOM"),
         "--merged", dir.filePath("m.csv"), "--unmerged1", dir.filePath("u1.csv"), "--unmerged2",
         dir.filePath("u2.csv")});
    JumelixWindows windows;
    TForm1* form = nullptr;
    if (cliSeconds < 0 || !OpenWindowsForTest(windows, form)) {
        return 1;
    }
    QElapsedTimer loadTimer;
    loadTimer.start();
    LoadBothTables(*form, path1, path2);
    const double loadSeconds = Seconds(loadTimer);
    // Every field of both tables goes to the result, as the command line's default does.
    TickAllAndCompare(*form, {0, 1});
    if (!form->SpeedButton3->isEnabled()) {
        std::fprintf(stderr, "Démarrer is not enabled\n");
        return 1;
    }

    QElapsedTimer mergeTimer;
    mergeTimer.start();
    QTest::mouseClick(form->SpeedButton3, Qt::LeftButton);
    form->StringGrid3->viewport()->repaint();
    const double mergeSeconds = Seconds(mergeTimer);

    std::printf("rows in each table       %d\n", rows);
    std::printf("merged / unmerged 1 / 2  %d / %d / %d\n", form->MergedTable.rowCount() - 1,
                form->Unmerged1.rowCount() - 1, form->Unmerged2.rowCount() - 1);
    std::printf("jumelix-cli merge        %.2f s (reads, merges and saves three tables)\n",
                cliSeconds);
    std::printf("window: load both tables %.2f s\n", loadSeconds);
    std::printf("window: Démarrer         %.2f s = %.2f x jumelix-cli merge (bar: 2 x)\n",
                mergeSeconds, mergeSeconds / cliSeconds);
    return 0;
}
