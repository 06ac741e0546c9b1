// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks in the window: one of several sheets chosen in a small list (Escape changes
// nothing), the sheet named in the status strip, a workbook dropped on a grid, and a table saved
// as a workbook through the save dialog's own filter.
#include "support/WindowDriver.h"

#include "app/FileDialogs.h"
#include "app/SheetChoiceDialog.h"
#include "app/Unit1.h"
#include "files/LoadFeedback.h"
#include "load/TableLoad.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>

#include <xlsxwriter.h>

namespace {

// A workbook written by a spreadsheet library, each sheet's rows given as texts.
void WriteWorkbook(
    const QString& path,
    const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>& sheets) {
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    QVERIFY(workbook != nullptr);
    for (const auto& [name, rows] : sheets) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t c = 0; c < rows[r].size(); ++c) {
                worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                       rows[r][c].c_str(), nullptr);
            }
        }
    }
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
}

const std::vector<std::vector<std::string>> kStaff{{"Nom", "Matière"}, {"Lefèvre", "Maths"}};
const std::vector<std::vector<std::string>> kPupilsSheet{
    {"Nom", "Prénom", "Classe"}, {"Durand", "Élodie", "6A"}, {"Morel", "Anne", "5B"}};

// Chooses the sheet of this row in the sheet dialog, or presses Escape.
void AnswerSheetDialog(int row, QStringList* listed) {
    WhenModalShown<SheetChoiceDialog>([row, listed](QWidget& modal) {
        QListWidget* list = static_cast<SheetChoiceDialog&>(modal).Sheets;
        for (int i = 0; i < list->count(); ++i) {
            *listed << list->item(i)->text();
        }
        if (row < 0) {
            QTest::keyClick(&modal, Qt::Key_Escape);
            return;
        }
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Return);
    });
}

} // namespace

class WindowWorkbookTest : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void init() { QVERIFY(openFixture()); }
    void cleanup() { closeFixture(); }

    void aSheetIsChosenAndEscapeChangesNothing();
    void aDroppedWorkbookOfOneSheetLoadsWithoutAQuestion();
    void aTableIsSavedAsAWorkbookThroughTheFilter();
};

void WindowWorkbookTest::aSheetIsChosenAndEscapeChangesNothing() {
    const QString book = dir_->filePath("classes.xlsx");
    WriteWorkbook(book, {{"Professeurs", kStaff}, {"Élèves", kPupilsSheet}});
    QStringList listed;
    AnswerSheetDialog(1, &listed);
    load(form_->SpeedButton1, book);
    QCOMPARE(listed, QStringList({"Professeurs", "Élèves"}));
    QCOMPARE(form_->Table1.rowCount(), 3);
    QCOMPARE(form_->Table1.cell(1, 0), "Nom");
    QCOMPARE(form_->Table1.cell(2, 1), "\xC9lodie"); // Élodie, in Windows-1252
    QCOMPARE(Captions(form_->CheckListBox1), QStringList({"Nom", "Prénom", "Classe"}));
    QCOMPARE(form_->StatusNote->text(), QString("classes.xlsx : feuille Élèves"));

    // The same workbook again, the question escaped: the table shown stays.
    listed.clear();
    AnswerSheetDialog(-1, &listed);
    form_->OpenDialog1->selectFile(book);
    AnswerFileDialog(book);
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !listed.isEmpty(); }, 5000));
    QCOMPARE(form_->Table1.rowCount(), 3);
    QCOMPARE(form_->Table1.cell(2, 1), "\xC9lodie");
    QCOMPARE(Captions(form_->CheckListBox1), QStringList({"Nom", "Prénom", "Classe"}));
}

void WindowWorkbookTest::aDroppedWorkbookOfOneSheetLoadsWithoutAQuestion() {
    const QString book = dir_->filePath("profs.xlsx");
    WriteWorkbook(book, {{"Feuil1", kStaff}});
    DropUrls(form_->StringGrid2->viewport(), {QUrl::fromLocalFile(book)});
    QVERIFY(QTest::qWaitFor([this] { return form_->Table2.rowCount() == 2; }, 5000));
    QCOMPARE(form_->Table2.cell(2, 1), "Maths");
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void WindowWorkbookTest::aTableIsSavedAsAWorkbookThroughTheFilter() {
    load(form_->SpeedButton1, writeFixture("eleves.csv", kThreePupils));
    const QString saved = dir_->filePath("eleves-copie.xlsx");
    QString proposed;
    WhenModalShown<QFileDialog>([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        QVERIFY(dialog->nameFilters().contains(QString::fromUtf8(kWorkbookFilter)));
        // Choosing the workbook filter turns the name proposed into a workbook's.
        dialog->selectNameFilter(QString::fromUtf8(kWorkbookFilter));
        emit dialog->filterSelected(QString::fromUtf8(kWorkbookFilter));
        proposed = FileNameBox(dialog)->text();
        FileNameBox(dialog)->setText(saved);
        QTest::keyClick(FileNameBox(dialog), Qt::Key_Return);
    });
    RightClick(form_->StringGrid1->viewport());
    ClickMenuItem(OpenMenu(), "Sauver");
    QCOMPARE(proposed, QString("eleves.xlsx"));
    // Read back by the program's own reader: every cell as the grid holds it.
    TableGrid back;
    LoadFeedback quiet;
    LoadTableFromFile(back, QFile::encodeName(saved).toStdString(), quiet, {},
                      [](std::string_view) { return 0; });
    QCOMPARE(back.rowCount(), form_->Table1.rowCount());
    QCOMPARE(back.colCount(), form_->Table1.colCount());
    for (int r = 0; r < back.rowCount(); ++r) {
        for (int c = 1; c < back.colCount(); ++c) {
            QCOMPARE(back.cell(c, r), form_->Table1.cell(c, r));
        }
    }
}

QTEST_MAIN(WindowWorkbookTest)
#include "WindowWorkbookTest.moc"
