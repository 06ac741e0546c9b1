// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven as a user drives it: buttons, cells, the file dialogs answered by
// typing, message boxes and menus through their own buttons and items, the clipboard read back.
#include "support/WindowDriver.h"

#include "app/ClipboardExport.h"
#include "app/FileDialogs.h"
#include "app/StartUp.h"
#include "app/Unit1.h"
#include "ent/Unit3.h"
#include "merge/Unit2.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Table 1 is kThreePupils. Table 2: Durand twice (an ambiguity on the name alone), Morel once,
// Roux without partner.
const QByteArray kTable2 = "NOM;PRENOM;Badge\r\n"
                           "DURAND;PAUL;B1\r\n"
                           "DURAND;PAUL;B2\r\n"
                           "MOREL;ANNE;B3\r\n"
                           "ROUX;EVE;B4\r\n";

// Menu items as text, a separator as "-", a disabled item marked with a leading "!".
QStringList MenuItems(const QMenu* menu) {
    QStringList items;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            items << "-";
        } else {
            items << (action->isEnabled() ? "" : "!") + action->text();
        }
    }
    return items;
}

} // namespace

// The window is driven through WindowFixture, which is inherited privately. form_ is the main
// window under test, and dir_ is the folder where the fixture files are written and read back.
class MainWindowTest : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startStateOfTheWindow();
    void controlsSitAtTheirDesignPlaces();
    void stepLabelsStartButtonAndGlyphsAreDrawnAsDesigned();
    void loadingATableFillsItsGridAndFieldList();
    void openDialogReopensOnTheLastConfirmedPath();
    void cancellingTheOpenDialogOnlyShowsTheFirstPage();
    void loadFailureShowsItsMessageAndEmptiesOnlyThatTable_data();
    void loadFailureShowsItsMessageAndEmptiesOnlyThatTable();
    void separatorWarningIsShownAndTheLoadGoesOn();
    void progressBarIsDrawnWhileAFileIsRead();
    void entExportAsksTheEntDialogAndCancelLoadsUnfiltered();
    void addingAHeaderRebuildsTheFieldListUnticked();
    void doubleClicksFillTheSlotsAndEnableStart();
    void clearButtonsEmptyOneSideOfOneSlot();
    void startRunsTheMergeAskingAboutAmbiguities();
    void manualMergeJoinsTheSelectedUnmergedRows();
    void contextMenusHaveTheirItems_data();
    void contextMenusHaveTheirItems();
    void rightClickRouting_data();
    void rightClickRouting();
    void emptyItemOfTheLastMenuDoesNothing();
    void saveWritesTheGridThroughTheSharedSaveDialog();
    void saveFailureShowsItsMessage();
    void copyPutsUnicodeTextAndTheRawBytesOnTheClipboard();

private:
    void loadBothTables();
};

// Qt Test calls init before each test function and cleanup after it, so every test runs between
// openFixture and closeFixture; a failed open fails that test.
void MainWindowTest::init() {
    QVERIFY(openFixture());
}

void MainWindowTest::cleanup() {
    closeFixture();
}

// The row counts include the header row: table 1 has three pupils plus its header, and table 2 has
// four rows plus its header, giving 4 and 5.
void MainWindowTest::loadBothTables() {
    load(form_->SpeedButton1, writeFixture("eleves.csv", kThreePupils));
    load(form_->SpeedButton2, writeFixture("cantine.csv", kTable2));
    QCOMPARE(form_->Table1.rowCount(), 4);
    QCOMPARE(form_->Table2.rowCount(), 5);
}

void MainWindowTest::startStateOfTheWindow() {
    QCOMPARE(form_->windowTitle(), QString("Jumelix"));
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet1);
    QVERIFY(!form_->SpeedButton3->isEnabled());
    QVERIFY(form_->CheckBox1->isChecked());
    QVERIFY(form_->CheckBox2->isChecked());
    QVERIFY(!form_->CheckBox3->isChecked());
    QVERIFY(!form_->ProgressBar1->isVisible());
    QVERIFY(!form_->TableLoaded);
    // All five grids start as a single empty cell with no fixed row.
    for (const TableGrid* grid : {&form_->Table1, &form_->Table2, &form_->MergedTable,
                                  &form_->Unmerged1, &form_->Unmerged2}) {
        QCOMPARE(grid->colCount(), 1);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->fixedRows(), 0);
    }
    // The slot grid shows its two header texts and four empty slots.
    QAbstractItemModel* slotModel = form_->StringGrid4->model();
    QCOMPARE(slotModel->headerData(0, Qt::Horizontal).toString(), QString("Champ Table 1"));
    QCOMPARE(slotModel->headerData(1, Qt::Horizontal).toString(), QString("Champ Table 2"));
    QCOMPARE(slotModel->rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(slotModel->index(r, 0).data().toString(), QString());
        QCOMPARE(slotModel->index(r, 1).data().toString(), QString());
    }
    QCOMPARE(form_->StringGrid4->columnWidth(0), 113);
    QCOMPARE(form_->StringGrid4->columnWidth(1), 112);
    QCOMPARE(form_->StringGrid4->rowHeight(1), 26);
    QCOMPARE(form_->StatusText->text(), QString("Pour sauver une base : clic droit sur la base"));
    QCOMPARE(form_->PageControl1->tabText(0), QString("Tables initiales"));
    QCOMPARE(form_->PageControl1->tabText(1), QString("Données non fusionnées"));
    QCOMPARE(form_->PageControl1->tabText(2), QString("Table fusionnée"));
    // Table 1's grid keeps half the design width after the window grew.
    QCOMPARE(form_->StringGrid1->width(), 425);
    QVERIFY(form_->StringGrid2->width() > 425);
}

void MainWindowTest::controlsSitAtTheirDesignPlaces() {
    struct Place {
        QWidget* widget;
        QRect geometry;
        QString caption;
    };
    // Each geometry is QRect(x, y, width, height) in the parent's coordinates, as
    // QWidget::geometry reports it.
    const std::vector<Place> places = {
        {form_->SpeedButton1, {96, 80, 153, 22}, "Charger la table 1"},
        {form_->SpeedButton2, {832, 72, 153, 22}, "Charger la table 2"},
        {form_->StringGrid4, {520, 40, 233, 137}, ""},
        {form_->SpeedButton4, {488, 66, 25, 22}, ""},
        {form_->SpeedButton5, {488, 95, 25, 22}, ""},
        {form_->SpeedButton6, {488, 121, 25, 22}, ""},
        {form_->SpeedButton7, {488, 150, 25, 22}, ""},
        {form_->SpeedButton17, {760, 66, 25, 22}, ""},
        {form_->SpeedButton16, {760, 95, 25, 22}, ""},
        {form_->SpeedButton18, {760, 121, 25, 22}, ""},
        {form_->SpeedButton19, {760, 150, 25, 22}, ""},
        {form_->CheckListBox1, {128, 200, 361, 97}, ""},
        {form_->CheckListBox2, {792, 216, 361, 97}, ""},
        {form_->Panel2, {512, 192, 225, 81}, ""},
        {form_->CheckBox1, {32, 24, 121, 17}, "supprimer espace"},
        {form_->CheckBox2, {32, 48, 177, 17}, "Remplacer caractères spéciaux"},
        {form_->SpeedButton3, {512, 280, 177, 33}, "Démarrer"},
        {form_->ProgressBar1, {432, 136, 425, 121}, ""},
        {form_->SpeedButton20, {160, 8, 185, 22}, "Ajouter entête"},
        {form_->SpeedButton22, {800, 8, 169, 22}, "Ajouter entête"},
        {form_->SpeedButton21, {528, 8, 193, 22}, "fusionner les 2 lignes sélectionnées"},
    };
    // The first-word box ends where designed (368 + 113) and is at least as wide as designed,
    // wider to the left when the stand-in face needs it to show its whole caption.
    QCOMPARE(form_->CheckBox3->text(), QString("arrêt 1er espace -->>"));
    // QRect::right() is x + width - 1, so this pins the right edge of a box designed at x 368 with
    // width 113.
    QCOMPARE(form_->CheckBox3->geometry().right(), 368 + 113 - 1);
    QCOMPARE(form_->CheckBox3->y(), 96);
    QCOMPARE(form_->CheckBox3->height(), 17);
    // The box must also end left of the first clear button at x 488, whatever width its caption
    // needs.
    QVERIFY(form_->CheckBox3->geometry().right() < form_->SpeedButton4->x());
    QVERIFY(form_->CheckBox3->width() >= 113);
    QVERIFY(form_->CheckBox3->width() >= form_->CheckBox3->sizeHint().width());
    for (const Place& place : places) {
        QCOMPARE(place.widget->geometry(), place.geometry);
        // Captions are compared only for buttons and check boxes; the empty captions of the other
        // entries are never read.
        if (auto* button = qobject_cast<QAbstractButton*>(place.widget)) {
            QCOMPARE(button->text(), place.caption);
        }
    }
    struct LabelPlace {
        QLabel* label;
        QPoint topLeft;
        QString caption;
    };
    const std::vector<LabelPlace> labels = {
        {form_->Label5, {264, 80}, "<- Etape 1"},
        {form_->Label6, {1008, 72}, "<- Etape 2"},
        {form_->Label1, {560, 16}, "Champs comparés"},
        {form_->Label2, {176, 176}, "Champs à ajouter"},
        {form_->Label7, {272, 168}, "Etape 3"},
        {form_->Label3, {848, 184}, "Champs à ajouter"},
        {form_->Label8, {944, 184}, "Etape 4"},
        {form_->Label4, {40, 4}, "options de comparaison"},
        {form_->Label10, {696, 288}, "<- Etape 6"},
        {form_->Label9, {384, 5}, "Etape 5 : double-cliquer les champs à comparer"},
    };
    for (const LabelPlace& place : labels) {
        QCOMPARE(place.label->pos(), place.topLeft);
        QCOMPARE(place.label->text(), place.caption);
    }
    QCOMPARE(form_->CheckBox3->toolTip(),
             QString("S'arrête au 1er caractère blanc pour le champ 2"));
    QCOMPARE(form_->Panel1->height(), 321);
    QCOMPARE(form_->Panel5->height(), 26);
    QCOMPARE(form_->Panel4->height(), 33);
    QCOMPARE(form_->Panel3->height(), 41);
    QCOMPARE(form_->StringGrid5->width(), 641);
}

void MainWindowTest::stepLabelsStartButtonAndGlyphsAreDrawnAsDesigned() {
    for (QLabel* step : {form_->Label5, form_->Label6, form_->Label7, form_->Label8, form_->Label9,
                         form_->Label10}) {
        QVERIFY(step->font().bold());
        QCOMPARE(step->font().pixelSize(), 16);
        QCOMPARE(step->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
        // What is drawn counts, not only the palette: the text must come out red.
        const QImage drawn = step->grab().toImage();
        int redPixels = 0;
        int darkPixels = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                // A pixel counts as red when its red is high and its green and blue are low, and
                // as dark when all three are near black. A label passes with more than 20 red
                // pixels and no dark one, so black text drawn over a red palette fails.
                redPixels += pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100;
                darkPixels += pixel.red() < 60 && pixel.green() < 60 && pixel.blue() < 60;
            }
        }
        // The label's own text tells which step failed.
        QVERIFY2(redPixels > 20 && darkPixels == 0, qPrintable(step->text()));
    }
    QVERIFY(!form_->Label1->font().bold());
    QCOMPARE(form_->Label1->font().pixelSize(), 11);
    QVERIFY(form_->SpeedButton3->font().bold());
    QCOMPARE(form_->SpeedButton3->font().pixelSize(), 13);
    QCOMPARE(form_->SpeedButton3->palette().color(QPalette::Active, QPalette::ButtonText),
             QColor(Qt::red));
    for (QPushButton* clear :
         {form_->SpeedButton4, form_->SpeedButton7, form_->SpeedButton17, form_->SpeedButton19}) {
        QVERIFY(clear->text().isEmpty());
        // The clear buttons show only an icon; three pixels of its 16 x 16 pixmap are checked.
        const QImage glyph = clear->icon().pixmap(16, 16).toImage();
        QCOMPARE(glyph.size(), QSize(16, 16));
        QCOMPARE(qAlpha(glyph.pixel(0, 0)), 0);                 // transparent corner
        QCOMPARE(QColor(glyph.pixel(8, 2)), QColor(Qt::red));   // the disc
        QCOMPARE(QColor(glyph.pixel(8, 8)), QColor(Qt::white)); // the cross
    }
}

void MainWindowTest::loadingATableFillsItsGridAndFieldList() {
    // Starting on the third page shows that a load brings the first page back.
    form_->PageControl1->setCurrentWidget(form_->TabSheet3);
    load(form_->SpeedButton1, writeFixture("eleves.csv", kThreePupils));
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet1);
    QVERIFY(form_->TableLoaded);
    // There are four grid columns for three fields: column 0 holds row numbers, as the "3" in the
    // last row shows, and is not listed among the fields.
    QCOMPARE(form_->Table1.colCount(), 4);
    QCOMPARE(form_->Table1.rowCount(), 4);
    QCOMPARE(Captions(form_->CheckListBox1), QStringList({"Nom", "Prénom", "Classe"}));
    QCOMPARE(TickedCount(form_->CheckListBox1), 0);
    QVERIFY(!form_->ProgressBar1->isVisible());
    // The grid shows the table with its header row as an ordinary row, decoded.
    QAbstractItemModel* shown = form_->StringGrid1->model();
    QCOMPARE(shown->rowCount(), 4);
    QCOMPARE(shown->index(0, 2).data().toString(), QString("Prénom"));
    QCOMPARE(shown->index(3, 0).data().toString(), QString("3"));
    // The shown column takes the grid's own width rather than staying at a minimal width.
    QVERIFY(form_->StringGrid1->columnWidth(1) > 7);
    QCOMPARE(form_->StringGrid1->columnWidth(1), form_->Table1.colWidth(1));
    // Table 2 and the Start button are untouched by a load of table 1.
    QCOMPARE(form_->Table2.rowCount(), 1);
    QVERIFY(!form_->SpeedButton3->isEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void MainWindowTest::openDialogReopensOnTheLastConfirmedPath() {
    QString offered;
    // Before any load, table 1's dialog opens in FirstOpenFolder.
    CancelFileDialog(&offered);
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
    QCOMPARE(form_->OpenDialog1->directory().absolutePath(),
             QDir(FirstOpenFolder()).absolutePath());

    const QString first = writeFixture("eleves.csv", kThreePupils);
    load(form_->SpeedButton1, first);
    // The next load, of the other table, starts in table 1's folder but never offers table 1's
    // file; table 1's dialog offers its own.
    CancelFileDialog(&offered);
    QTest::mouseClick(form_->SpeedButton2, Qt::LeftButton);
    // Here offered must be table 1's folder, not table 1's file.
    QCOMPARE(QDir(offered).absolutePath(), QDir(dir_->path()).absolutePath());
    CancelFileDialog(&offered);
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
    // Table 1's own dialog then offers the file that it loaded last.
    QCOMPARE(offered, first);
}

void MainWindowTest::cancellingTheOpenDialogOnlyShowsTheFirstPage() {
    loadBothTables();
    Tick(form_->CheckListBox1, 1);
    form_->PageControl1->setCurrentWidget(form_->TabSheet2);
    // The dialog is cancelled; the window still goes back to the first page, but table 1, its
    // field list and its tick are kept.
    CancelFileDialog();
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet1);
    QCOMPARE(form_->Table1.rowCount(), 4);
    QCOMPARE(form_->CheckListBox1->count(), 3);
    QCOMPARE(form_->CheckListBox1->item(1)->checkState(), Qt::Checked);
    QCOMPARE(TickedCount(form_->CheckListBox1), 1);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void MainWindowTest::loadFailureShowsItsMessageAndEmptiesOnlyThatTable_data() {
    // typedName is relative to the fixture folder, and a null content means no file is written.
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("separatorWarningFirst");
    QTest::addColumn<bool>("tableKept");
    // A file that cannot be opened changes nothing: a typing error does not cost the table.
    QTest::newRow("missing file") << "absent.csv" << QByteArray() << "Fichier introuvable." << false
                                  << true;
    QTest::newRow("missing folder")
        << "absent/t.csv" << QByteArray() << "Nom de fichier incorrect." << false << true;
    // An empty file opens; its first line holds no separator: the warning comes before the
    // failure, and the table read so far (nothing) replaces the loaded one.
    QTest::newRow("empty file") << "vide.csv" << QByteArray("")
                                << "Le fichier ne contient aucune ligne." << true << false;
}

void MainWindowTest::loadFailureShowsItsMessageAndEmptiesOnlyThatTable() {
    QFETCH(QString, typedName);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(bool, separatorWarningFirst);
    QFETCH(bool, tableKept);
    loadBothTables();
    // This tick must survive a failed open and be gone after a failed read.
    Tick(form_->CheckListBox1, 0);
    const QString path = dir_->filePath(typedName);
    // QByteArray("") is empty but not null, so the "empty file" row writes a zero-byte file while
    // the two missing-file rows write nothing.
    if (!content.isNull()) {
        WriteFile(path, content);
    }
    // There is one record per box: the separator warning and the failure message.
    SeenMessageBox warning;
    SeenMessageBox seen;
    AnswerFileDialog(path);
    if (separatorWarningFirst) {
        // The warning box is accepted first, and its callback then arms the acceptance of the
        // failure message, so the two boxes are answered in the order they appear.
        AcceptMessageBox(&warning, [&seen] { AcceptMessageBox(&seen); });
    } else {
        AcceptMessageBox(&seen);
    }
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
    QCOMPARE(warning.shown, separatorWarningFirst);
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The failure message offers a single button.
    QCOMPARE(seen.buttonCount, 1);
    if (tableKept) {
        QCOMPARE(form_->Table1.rowCount(), 4);
        // Column 1, row 1 still holds the first pupil's surname.
        QCOMPARE(form_->Table1.cell(1, 1), "Durand");
        QCOMPARE(form_->StringGrid1->model()->rowCount(), 4);
        QCOMPARE(Captions(form_->CheckListBox1), QStringList({"Nom", "Prénom", "Classe"}));
        QCOMPARE(TickedCount(form_->CheckListBox1), 1);
    } else {
        // The failed table is left emptied, its field list empty.
        QCOMPARE(form_->Table1.rowCount(), 1);
        QCOMPARE(form_->Table1.colCount(), 1);
        QCOMPARE(form_->Table1.cell(0, 0), "");
        QCOMPARE(form_->StringGrid1->model()->rowCount(), 1);
        QCOMPARE(form_->CheckListBox1->count(), 0);
    }
    // The other table is untouched either way.
    QVERIFY(form_->TableLoaded);
    QCOMPARE(form_->Table2.rowCount(), 5);
    QCOMPARE(form_->CheckListBox2->count(), 3);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(!form_->ProgressBar1->isVisible());
    // The window is usable again: the same button loads a good file.
    load(form_->SpeedButton1, dir_->filePath("eleves.csv"));
    QCOMPARE(form_->Table1.rowCount(), 4);
}

void MainWindowTest::separatorWarningIsShownAndTheLoadGoesOn() {
    SeenMessageBox seen;
    AnswerFileDialog(writeFixture("liste.txt", "Dupont\r\nMartin\r\n"));
    AcceptMessageBox(&seen);
    QTest::mouseClick(form_->SpeedButton2, Qt::LeftButton);
    QVERIFY(seen.shown);
    // The warning names the separators the reader needs. Its icon is not the critical one, and the
    // load still goes on.
    QCOMPARE(seen.text, QString("table csv  ?  , il faut :  ou ;"));
    QCOMPARE(seen.buttonCount, 1);
    QVERIFY(seen.icon != QMessageBox::Critical);
    QVERIFY(form_->TableLoaded);
    // The two lines give two rows, and with no separator the field list stays empty.
    QCOMPARE(form_->Table2.rowCount(), 2);
    QCOMPARE(form_->CheckListBox2->count(), 0);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // The filter only counts; it passes every event on, so painting goes on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

void MainWindowTest::progressBarIsDrawnWhileAFileIsRead() {
    // 20000 data lines plus the header give the 20001 rows checked below.
    QByteArray big = "Nom;Ville\r\n";
    for (int i = 0; i < 20000; ++i) {
        big += "Nom" + QByteArray::number(i) + ";Ville\r\n";
    }
    const QString path = writeFixture("grande.csv", big);
    PaintCounter counter;
    form_->ProgressBar1->installEventFilter(&counter);
    load(form_->SpeedButton1, path);
    // The filter is removed right after the load, so only paints during the read are counted.
    form_->ProgressBar1->removeEventFilter(&counter);
    QCOMPARE(form_->Table1.rowCount(), 20001);
    // Drawn in steps while reading (no event loop runs meanwhile), hidden at the end.
    QVERIFY2(counter.paints >= 20, qPrintable(QString::number(counter.paints)));
    // The lower bound of 20 shows the bar is drawn while reading; the upper bound of 400 keeps it
    // from being drawn once per line.
    QVERIFY2(counter.paints <= 400, qPrintable(QString::number(counter.paints)));
    QVERIFY(!form_->ProgressBar1->isVisible());
}

void MainWindowTest::entExportAsksTheEntDialogAndCancelLoadsUnfiltered() {
    // The file lies in a folder named ENT-Identifiants, which the test expects to bring up
    // TOKBottomDlg1 during the load.
    const QString path = writeFixture("ENT-Identifiants/export.csv",
                                      "Nom;Profil\r\nDurand;Eleve\r\nMorel;Enseignant\r\n");
    bool asked = false;
    // The value starts as the arrow, so a missing override cursor makes the WaitCursor comparison
    // fail.
    Qt::CursorShape cursorWhileAsked = Qt::ArrowCursor;
    AnswerFileDialog(path);
    WhenModalShown<TOKBottomDlg1>([&](QWidget& modal) {
        asked = true;
        if (const QCursor* cursor = QApplication::overrideCursor()) {
            cursorWhileAsked = cursor->shape();
        }
        QTest::mouseClick(static_cast<TOKBottomDlg1&>(modal).CancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
    QVERIFY(asked);
    // The load is not over while the dialog asks: its hourglass stays, and goes at its end.
    QCOMPARE(cursorWhileAsked, Qt::WaitCursor);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Cancel loads every line: the header plus both profiles, three rows.
    QCOMPARE(form_->Table1.rowCount(), 3);
    QCOMPARE(Captions(form_->CheckListBox1), QStringList({"Nom", "Profil"}));
}

void MainWindowTest::addingAHeaderRebuildsTheFieldListUnticked() {
    loadBothTables();
    // Slot 1 of table 1 gets "Nom" before the header is added.
    DoubleClickCell(form_->StringGrid1, 1, 1);
    Tick(form_->CheckListBox1, 0);
    QTest::mouseClick(form_->SpeedButton20, Qt::LeftButton);
    // The added row holds the generated names champ_1 to champ_3, and the field list rebuilt from
    // them starts with nothing ticked.
    QCOMPARE(Captions(form_->CheckListBox1), QStringList({"champ_1", "champ_2", "champ_3"}));
    QCOMPARE(TickedCount(form_->CheckListBox1), 0);
    QCOMPARE(form_->Table1.rowCount(), 5);
    // The former header row moves to row 1, so column 1 reads "Nom", and column 0 numbers that row
    // 1.
    QCOMPARE(form_->Table1.cell(1, 1), "Nom");
    QCOMPARE(form_->StringGrid1->model()->index(1, 1).data().toString(), QString("Nom"));
    QCOMPARE(form_->Table1.cell(0, 1), "1");
    // The slot chosen before keeps its name; table 2 is untouched.
    QCOMPARE(form_->Slots.names[0][0], "Nom");
    QCOMPARE(Captions(form_->CheckListBox2), QStringList({"NOM", "PRENOM", "Badge"}));
    // SpeedButton22 does the same for table 2.
    QTest::mouseClick(form_->SpeedButton22, Qt::LeftButton);
    QCOMPARE(Captions(form_->CheckListBox2), QStringList({"champ_1", "champ_2", "champ_3"}));
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet1);
}

void MainWindowTest::doubleClicksFillTheSlotsAndEnableStart() {
    loadBothTables();
    QAbstractItemModel* slotModel = form_->StringGrid4->model();
    // Slot 1 of table 1 on "Prénom": the table is sorted by it (Anne, Luc, Paul).
    DoubleClickCell(form_->StringGrid1, 2, 2);
    QCOMPARE(slotModel->index(0, 0).data().toString(), QString("Prénom"));
    QCOMPARE(form_->Slots.table1Fields[0], 2);
    QCOMPARE(form_->Table1.cell(1, 1), "Morel");
    QCOMPARE(form_->StringGrid1->model()->index(1, 1).data().toString(), QString("Morel"));
    // Start stays disabled until both sides of slot 1 hold a field.
    QVERIFY(!form_->SpeedButton3->isEnabled());
    // Slot 1 of table 2 enables "Démarrer".
    DoubleClickCell(form_->StringGrid2, 3, 1);
    QCOMPARE(slotModel->index(0, 1).data().toString(), QString("NOM"));
    QCOMPARE(form_->Slots.table2Fields[0], 1);
    QVERIFY(form_->SpeedButton3->isEnabled());
    // A second choice on table 1 goes to slot 2 and sorts nothing.
    DoubleClickCell(form_->StringGrid1, 1, 3);
    QCOMPARE(slotModel->index(1, 0).data().toString(), QString("Classe"));
    QCOMPARE(form_->Slots.table1Fields[1], 3);
    QCOMPARE(form_->Table1.cell(1, 1), "Morel");
    // A double-click beside the cells takes the current column again: slot 3, "Classe".
    QTest::mouseDClick(form_->StringGrid1->viewport(), Qt::LeftButton, {},
                       QPoint(form_->StringGrid1->viewport()->width() - 3,
                              form_->StringGrid1->viewport()->height() - 3));
    QCOMPARE(slotModel->index(2, 0).data().toString(), QString("Classe"));
    // The row-number column always goes to slot 1: its header "0", index 0, sorted by number.
    DoubleClickCell(form_->StringGrid1, 2, 0);
    QCOMPARE(slotModel->index(0, 0).data().toString(), QString("0"));
    QCOMPARE(form_->Slots.table1Fields[0], 0);
}

void MainWindowTest::clearButtonsEmptyOneSideOfOneSlot() {
    loadBothTables();
    DoubleClickCell(form_->StringGrid1, 1, 1); // slot 1: Nom
    DoubleClickCell(form_->StringGrid1, 1, 2); // slot 2: Prénom
    DoubleClickCell(form_->StringGrid2, 1, 1); // slot 1: NOM
    DoubleClickCell(form_->StringGrid2, 1, 2); // slot 2: PRENOM
    QVERIFY(form_->SpeedButton3->isEnabled());
    struct Clear {
        QPushButton* button;
        int side;
        int slot;
    };
    // Side 0 is table 1 and side 1 is table 2, and slot numbers start at 1. The order mixes sides
    // and slots, so a button that clears the wrong cell leaves a name behind.
    const std::vector<Clear> clears = {{form_->SpeedButton5, 0, 2},
                                       {form_->SpeedButton17, 1, 1},
                                       {form_->SpeedButton4, 0, 1},
                                       {form_->SpeedButton16, 1, 2}};
    QAbstractItemModel* slotModel = form_->StringGrid4->model();
    for (const Clear& clear : clears) {
        QTest::mouseClick(clear.button, Qt::LeftButton);
        // This converts the 1-based slot into an index into Slots.
        const auto s = static_cast<size_t>(clear.slot - 1);
        QCOMPARE(form_->Slots.names[s][static_cast<size_t>(clear.side)], "");
        QCOMPARE((clear.side == 0 ? form_->Slots.table1Fields : form_->Slots.table2Fields)[s], 0);
        QCOMPARE(slotModel->index(clear.slot - 1, clear.side).data().toString(), QString());
    }
    // Clearing never disables "Démarrer"; the next choice on table 1 fills slot 1 and sorts.
    QVERIFY(form_->SpeedButton3->isEnabled());
    DoubleClickCell(form_->StringGrid1, 1, 3);
    QCOMPARE(form_->Slots.names[0][0], "Classe");
    // Sorted by Classe, 4C comes before 5B and 6A, so row 1 holds Petit.
    QCOMPARE(form_->Table1.cell(1, 1), "Petit");
}

void MainWindowTest::startRunsTheMergeAskingAboutAmbiguities() {
    loadBothTables();
    // Table 1 gives all three fields and table 2 only Badge. Merged rows therefore hold the
    // row-number column, three fields and Badge: five columns.
    TickAll(form_->CheckListBox1);
    Tick(form_->CheckListBox2, 2);
    DoubleClickCell(form_->StringGrid1, 1, 1); // Nom
    DoubleClickCell(form_->StringGrid2, 1, 1); // NOM
    QWidget* pageDuringQuestion = nullptr;
    int questions = 0;
    // Each question dialog is answered with Cancel, and the test records how often it appears and
    // which page is shown meanwhile.
    WhenModalShown<TOKBottomDlg>([&](QWidget& modal) {
        ++questions;
        pageDuringQuestion = form_->PageControl1->currentWidget();
        QTest::mouseClick(static_cast<TOKBottomDlg&>(modal).CancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(form_->SpeedButton3, Qt::LeftButton);
    // Durand matches two rows of table 2: asked once, left unmerged.
    QCOMPARE(questions, 1);
    QCOMPARE(pageDuringQuestion, form_->TabSheet2);
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet3);
    // The merged table holds the header plus the single unambiguous match.
    QCOMPARE(form_->MergedTable.rowCount(), 2);
    QCOMPARE(form_->MergedTable.colCount(), 5);
    QCOMPARE(form_->MergedTable.cell(1, 1), "Morel");
    QCOMPARE(form_->MergedTable.cell(4, 1), "B3");
    // The merged grid shows its fixed header row and column as headers; columns can move.
    QAbstractItemModel* merged = form_->StringGrid3->model();
    // The merged grid fixes its header row and column, so it shows one data row, and model column
    // 1 is grid column 2, "Prénom".
    QCOMPARE(merged->rowCount(), 1);
    QCOMPARE(merged->headerData(1, Qt::Horizontal).toString(), QString("Prénom"));
    QCOMPARE(merged->index(0, 0).data().toString(), QString("Morel"));
    QVERIFY(form_->StringGrid3->horizontalHeader()->sectionsMovable());
    QCOMPARE(form_->Unmerged1.rowCount(), 3); // header, Durand, Petit
    QCOMPARE(form_->Unmerged2.rowCount(), 4); // header, DURAND B1, DURAND B2, ROUX
    QCOMPARE(form_->StringGrid5->model()->index(0, 1).data().toString(), QString("Durand"));
    QCOMPARE(form_->StringGrid6->model()->headerData(3, Qt::Horizontal).toString(),
             QString("Badge"));
    // The tables themselves are left as they were.
    QCOMPARE(form_->Table1.rowCount(), 4);
    QCOMPARE(form_->Table2.rowCount(), 5);
}

void MainWindowTest::manualMergeJoinsTheSelectedUnmergedRows() {
    loadBothTables();
    Tick(form_->CheckListBox1, 0);
    Tick(form_->CheckListBox2, 2);
    DoubleClickCell(form_->StringGrid1, 1, 1);
    DoubleClickCell(form_->StringGrid2, 1, 1);
    WhenModalShown<TOKBottomDlg>([](QWidget& modal) {
        QTest::mouseClick(static_cast<TOKBottomDlg&>(modal).CancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(form_->SpeedButton3, Qt::LeftButton);
    ClickTab(form_->PageControl1, 1);
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet2);
    // Durand (first unmerged row of table 1, selected by the run) with DURAND B2, picked.
    ClickCell(form_->StringGrid6, 1, 2);
    QCOMPARE(form_->Unmerged2.currentRow(), 2);
    // SpeedButton21 joins the current unmerged rows of both sides into a new merged row.
    QTest::mouseClick(form_->SpeedButton21, Qt::LeftButton);
    QCOMPARE(form_->MergedTable.rowCount(), 3);
    // The new merged row 2 holds its number, the surname from table 1 and table 2's badge, the one
    // ticked field of each side.
    QCOMPARE(form_->MergedTable.cell(0, 2), "2");
    QCOMPARE(form_->MergedTable.cell(1, 2), "Durand");
    QCOMPARE(form_->MergedTable.cell(2, 2), "B2");
    QCOMPARE(form_->StringGrid3->model()->rowCount(), 2);
    // Each unmerged table loses the joined row, and the left grid now starts with the next
    // unmerged pupil.
    QCOMPARE(form_->Unmerged1.rowCount(), 2);
    QCOMPARE(form_->Unmerged2.rowCount(), 3);
    QCOMPARE(form_->StringGrid5->model()->index(0, 1).data().toString(), QString("Petit"));
    QCOMPARE(form_->StringGrid6->model()->rowCount(), 2);
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet2);
}

void MainWindowTest::contextMenusHaveTheirItems_data() {
    // menu is the number in the menu's name, mapped to its grid in the test. "!" marks a disabled
    // item and "-" a separator, as MenuItems writes them.
    QTest::addColumn<int>("menu");
    QTest::addColumn<QStringList>("items");
    // One spelling of each item in every menu; undo and redo wherever the results are handled,
    // waiting for a step; "Comparer ce champ" where a double-click chooses a field.
    QTest::newRow("PopupMenu1") << 1
                                << QStringList{
                                       "!Tableau \"initial gauche\"", "-", "Sauver",           "-",
                                       "Copier le tableau",           "-", "Comparer ce champ"};
    QTest::newRow("PopupMenu2") << 2
                                << QStringList{
                                       "!Tableau \"initial droite\"", "-", "Sauver",           "-",
                                       "Copier le tableau",           "-", "Comparer ce champ"};
    QTest::newRow("PopupMenu3") << 3
                                << QStringList{
                                       "!Tableau \"fusionné\"", "-", "Sauver",   "-",
                                       "Copier le tableau",     "-", "!Annuler", "!Rétablir"};
    QTest::newRow("PopupMenu5") << 5
                                << QStringList{"!Tableau \"non fusionné gauche\"",
                                               "-",
                                               "Sauver",
                                               "-",
                                               "Copier le tableau",
                                               "-",
                                               "Proposer des correspondances...",
                                               "-",
                                               "Pas la même personne",
                                               "Décisions",
                                               "-",
                                               "!Annuler",
                                               "!Rétablir"};
    // The second entry of PopupMenu6 is an enabled item with empty text rather than a separator;
    // emptyItemOfTheLastMenuDoesNothing clicks it.
    QTest::newRow("PopupMenu6") << 6
                                << QStringList{"!Tableau \"non fusionné droite\"",
                                               "",
                                               "Sauver",
                                               "-",
                                               "Copier le tableau",
                                               "-",
                                               "Pas la même personne",
                                               "Décisions",
                                               "-",
                                               "!Annuler",
                                               "!Rétablir"};
}

void MainWindowTest::contextMenusHaveTheirItems() {
    QFETCH(int, menu);
    QFETCH(QStringList, items);
    const std::map<int, std::pair<GridView*, QMenu*>> grids = {
        {1, {form_->StringGrid1, form_->PopupMenu1}},
        {2, {form_->StringGrid2, form_->PopupMenu2}},
        {3, {form_->StringGrid3, form_->PopupMenu3}},
        {5, {form_->StringGrid5, form_->PopupMenu5}},
        {6, {form_->StringGrid6, form_->PopupMenu6}}};
    const auto [grid, expectedMenu] = grids.at(menu);
    // This shows the tab page that holds the grid, so its viewport can receive the right-click.
    form_->PageControl1->setCurrentWidget(grid->parentWidget());
    RightClick(grid->viewport());
    QCOMPARE(OpenMenu(), expectedMenu);
    QCOMPARE(MenuItems(expectedMenu), items);
    // The menu is closed so it is not still open for the next data row.
    expectedMenu->close();
}

void MainWindowTest::rightClickRouting_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("showsUnmergedLeftMenu");
    // Right-clicks on the tab bar and on the strips above the tables reach the unmerged-left menu;
    // the other targets open no menu at all.
    QTest::newRow("row of tabs") << "tabs" << true;
    QTest::newRow("strip above the tables") << "Panel4" << true;
    QTest::newRow("button in that strip") << "SpeedButton20" << true;
    QTest::newRow("step label in that strip") << "Label9" << true;
    QTest::newRow("strip above the unmerged tables") << "Panel3" << true;
    QTest::newRow("top panel") << "Panel1" << false;
    QTest::newRow("slot grid") << "StringGrid4" << false;
    QTest::newRow("field list") << "CheckListBox1" << false;
    QTest::newRow("start button") << "SpeedButton3" << false;
    QTest::newRow("status strip") << "Panel5" << false;
}

void MainWindowTest::rightClickRouting() {
    QFETCH(QString, target);
    QFETCH(bool, showsUnmergedLeftMenu);
    // Grids and list boxes are right-clicked on their viewports, where their mouse events arrive;
    // the status strip entry is its text label.
    const std::map<QString, QWidget*> widgets = {
        {"tabs", form_->PageControl1->tabBar()},
        {"Panel4", form_->Panel4},
        {"SpeedButton20", form_->SpeedButton20},
        {"Label9", form_->Label9},
        {"Panel3", form_->Panel3},
        {"Panel1", form_->Panel1},
        {"StringGrid4", form_->StringGrid4->viewport()},
        {"CheckListBox1", form_->CheckListBox1->viewport()},
        {"SpeedButton3", form_->SpeedButton3},
        {"Panel5", form_->StatusText}};
    // The unmerged-left table holds something of its own, so its menu's copy can be told apart.
    form_->Unmerged1.setCell(0, 0, "gauche");
    RightClick(widgets.at(target));
    if (!showsUnmergedLeftMenu) {
        QCOMPARE(OpenMenu(), nullptr);
        return;
    }
    QCOMPARE(OpenMenu(), form_->PopupMenu5);
    ClickMenuItem(form_->PopupMenu5, "Copier le tableau");
    // Copy leaves column 0 out, so this one-column table copies as a single empty line, and the
    // cp1252 flavour is set as well.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("\r\n"));
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(kCp1252TextMime));
}

void MainWindowTest::emptyItemOfTheLastMenuDoesNothing() {
    ClickTab(form_->PageControl1, 1);
    const QString before = QGuiApplication::clipboard()->text();
    RightClick(form_->StringGrid6->viewport());
    QMenu* menu = OpenMenu();
    QCOMPARE(menu, form_->PopupMenu6);
    // Index 1 is the entry with empty text, and it is enabled.
    QAction* empty = menu->actions().at(1);
    QVERIFY(empty->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(empty).center());
    QVERIFY(!menu->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // Clicking it closes the menu, opens no dialog and leaves the clipboard as it was.
    QCOMPARE(QGuiApplication::clipboard()->text(), before);
    // The title cannot be clicked: the menu stays open.
    RightClick(form_->StringGrid6->viewport());
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(menu->actions().at(0)).center());
    QVERIFY(menu->isVisible());
}

void MainWindowTest::saveWritesTheGridThroughTheSharedSaveDialog() {
    loadBothTables();
    // A name typed without an extension gets ".csv"; column 0 is left out.
    AnswerFileDialog(dir_->filePath("sortie"));
    RightClick(form_->StringGrid1->viewport());
    ClickMenuItem(OpenMenu(), "Sauver");
    // The file holds cp1252 bytes, with ';' between fields, CRLF line ends and no row-number
    // column.
    QCOMPARE(ReadFile(dir_->filePath("sortie.csv")), QByteArray("Nom;Pr\xE9nom;Classe\r\n"
                                                                "Durand;Paul;6A\r\n"
                                                                "Morel;Anne;5B\r\n"
                                                                "Petit;Luc;4C\r\n"));
    // Saving table 2 starts in the folder last saved to and proposes table 2's own name;
    // cancelling writes nothing.
    const QStringList before = QDir(dir_->path()).entryList(QDir::Files);
    QString offered;
    CancelFileDialog(&offered);
    RightClick(form_->StringGrid2->viewport());
    ClickMenuItem(OpenMenu(), "Sauver");
    // offered must be table 2's loaded file name, in the folder last saved to.
    QCOMPARE(offered, dir_->filePath("cantine.csv"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), before);
    // Saving over an existing file replaces it without a question.
    AnswerFileDialog(dir_->filePath("sortie.csv"));
    RightClick(form_->StringGrid2->viewport());
    ClickMenuItem(OpenMenu(), "Sauver");
    // 18 bytes is the length of table 2's header line with its CRLF.
    QCOMPARE(ReadFile(dir_->filePath("sortie.csv")).left(18), QByteArray("NOM;PRENOM;Badge\r\n"));
}

void MainWindowTest::saveFailureShowsItsMessage() {
    loadBothTables();
    SeenMessageBox seen;
    // The folder does not exist, so the write fails.
    AnswerFileDialog(dir_->filePath("absent/sortie.csv"));
    AcceptMessageBox(&seen);
    RightClick(form_->StringGrid2->viewport());
    ClickMenuItem(OpenMenu(), "Sauver");
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, QString("Nom de fichier incorrect."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttonCount, 1);
    // A failed save leaves the table as it was.
    QCOMPARE(form_->Table2.rowCount(), 5);
}

void MainWindowTest::copyPutsUnicodeTextAndTheRawBytesOnTheClipboard() {
    // The euro sign, a curly quote and oe lie in 0x80-0x9F.
    const QByteArray table = "Nom;Pr\xE9nom\r\n\x93"
                             "A\x94;\x80\x9C\r\n";
    load(form_->SpeedButton2, writeFixture("euros.csv", table));
    RightClick(form_->StringGrid2->viewport());
    ClickMenuItem(OpenMenu(), "Copier le tableau");
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    // The text flavour is Unicode, with tabs between fields and CRLF line ends; the cp1252 flavour
    // holds the same table as the raw file bytes.
    QCOMPARE(copied->text(), QString::fromUtf8("Nom\tPrénom\r\n“A”\t€œ\r\n"));
    QCOMPARE(copied->data(kCp1252TextMime), QByteArray("Nom\tPr\xE9nom\r\n\x93"
                                                       "A\x94\t\x80\x9C\r\n"));
    // The grid shows the same characters.
    QCOMPARE(form_->StringGrid2->model()->index(1, 2).data().toString(), QString::fromUtf8("€œ"));
}

// QTEST_MAIN supplies main() with an application object, which the window and its dialogs need.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
