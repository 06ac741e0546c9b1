// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a large table through the window's own handler on the offscreen platform: the time
// from the confirmed open dialog to the grid drawn, the time to draw the last rows, and the
// memory the loaded table holds. Compared with `jumelix-cli show` on the same file.
// Usage: QT_QPA_PLATFORM=offscreen jumelix-window-load-bench [rows]   (default 1,000,000)
#include "WindowBenchmarks.h"
#include "support/WindowDriver.h"

#include "app/StartUp.h"
#include "app/Unit1.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Rows of pupils in the shape of the school exports: six fields, accented names.
void WriteTable(const QString& path, int rows) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    QByteArray chunk = "Nom;Pr\xE9nom;Classe;N\xE9(e) le;R\xE9gime;Responsable\r\n";
    for (int i = 1; i <= rows; ++i) {
        chunk += "Lef\xE8vre" + QByteArray::number(i) +
                 ";H\xE9l\xE8ne-Marie;4C;25/06/2012;"
                 "Demi-pensionnaire;Mme Lef\xE8vre\r\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("grande.csv");
    WriteTable(path, RowsAsked(argc, argv));
    const double fileMb = static_cast<double>(QFile(path).size()) / 1e6;

    const double cliSeconds = TimedCommandLine({"show", path, "-o", "/dev/null"});
    JumelixWindows windows;
    TForm1* form = nullptr;
    if (cliSeconds < 0 || !OpenWindowsForTest(windows, form)) {
        return 1;
    }
    QApplication::processEvents();
    const long rssBefore = ResidentKilobytes();

    QElapsedTimer loadTimer;
    AnswerFileDialog(path);
    // The clock starts when the dialog closes with the chosen file, as the user sees it.
    QObject::connect(form->OpenDialog1, &QDialog::accepted, [&loadTimer] { loadTimer.start(); });
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    form->StringGrid1->viewport()->repaint();
    const double loadSeconds = Seconds(loadTimer);
    const long rssAfter = ResidentKilobytes();

    QElapsedTimer scrollTimer;
    scrollTimer.start();
    form->StringGrid1->scrollToBottom();
    form->StringGrid1->viewport()->repaint();
    const double scrollSeconds = Seconds(scrollTimer);
    const QModelIndex last =
        form->StringGrid1->indexAt(QPoint(5, form->StringGrid1->viewport()->height() - 30));

    const double tableMb = static_cast<double>(rssAfter - rssBefore) * 1024.0 / 1e6;
    std::printf("rows                     %d\n", form->Table1.rowCount() - 1);
    std::printf("file                     %.1f MB\n", fileMb);
    std::printf("jumelix-cli show         %.2f s\n", cliSeconds);
    std::printf("window load + first draw %.2f s (bar: %.2f s)\n", loadSeconds,
                1.5 * cliSeconds + 1.0);
    std::printf("scroll to last row       %.3f s (row shown: %s)\n", scrollSeconds,
                qPrintable(last.data().toString()));
    std::printf("memory held by the table %.1f MB = %.2f x file (bar: 3 x)\n", tableMb,
                tableMb / fileMb);
    return 0;
}
