// SPDX-License-Identifier: GPL-3.0-or-later
// A load that keeps the user waiting: past a second its progress dialog comes over the window,
// and "Annuler" (or Escape) stops it leaving the table shown, its fields and the slots exactly
// as they were. The waits are named pipes, written late by another thread or never.
#include "support/WindowDriver.h"

#include "app/DropLoad.h"
#include "app/Translations.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Table 1 as first loaded: three pupils; "Prénom" in Windows-1252.
const QByteArray kTable1 = "Nom;Pr\xE9nom;Classe\r\n"
                           "Morel;Anne;5B\r\n"
                           "Durand;Paul;6A\r\n"
                           "Petit;Luc;4C\r\n";
// What a slow writer sends through the pipe: another table, fields in another order.
const QByteArray kLateTable = "Classe;Nom;Badge\r\n"
                              "6A;Roux;B1\r\n"
                              "5B;Blanc;B2\r\n";

/// Everything of the window that a load of table 1 may change, as text: the grid (extent, fixed
/// counts, current cell, widths, every cell), what its view shows, the field list with its
/// ticks, the slots and their grid, and the start button.
QStringList Table1State(TForm1* form) {
    QStringList state;
    const TableGrid& grid = form->Table1;
    state << QStringLiteral("extent %1x%2 fixed %3/%4 current %5,%6")
                 .arg(grid.colCount())
                 .arg(grid.rowCount())
                 .arg(grid.fixedCols())
                 .arg(grid.fixedRows())
                 .arg(grid.currentCol())
                 .arg(grid.currentRow());
    for (int c = 0; c < grid.colCount(); ++c) {
        state << QStringLiteral("width %1: %2").arg(c).arg(grid.colWidth(c));
    }
    for (int r = 0; r < grid.rowCount(); ++r) {
        for (int c = 0; c < grid.colCount(); ++c) {
            state << QStringLiteral("cell %1,%2: %3")
                         .arg(c)
                         .arg(r)
                         .arg(DecodeCp1252(grid.cell(c, r)));
        }
    }
    state << QStringLiteral("view %1x%2")
                 .arg(form->StringGrid1->model()->columnCount())
                 .arg(form->StringGrid1->model()->rowCount());
    for (int i = 0; i < form->CheckListBox1->count(); ++i) {
        const QListWidgetItem* item = form->CheckListBox1->item(i);
        state << QStringLiteral("field %1 %2").arg(item->text()).arg(item->checkState());
    }
    for (size_t slot = 0; slot < 4; ++slot) {
        state << QStringLiteral("slot %1: %2 (%3) / %4 (%5)")
                     .arg(slot + 1)
                     .arg(QString::fromStdString(form->Slots.names[slot][0]))
                     .arg(form->Slots.table1Fields[slot])
                     .arg(QString::fromStdString(form->Slots.names[slot][1]))
                     .arg(form->Slots.table2Fields[slot]);
        state << QStringLiteral("slot cell %1: %2")
                     .arg(slot + 1)
                     .arg(DecodeCp1252(form->SlotTable.cell(0, static_cast<int>(slot) + 1)));
    }
    state << QStringLiteral("loaded %1 start %2")
                 .arg(form->TableLoaded)
                 .arg(form->SpeedButton3->isEnabled());
    return state;
}

/// Records the message boxes and progress dialogs shown while it lives. A message box is
/// closed at once: none is expected, and the test must not wait on it.
class ShownDialogs : public QObject {
public:
    ShownDialogs() { QApplication::instance()->installEventFilter(this); }
    ~ShownDialogs() override { QApplication::instance()->removeEventFilter(this); }
    ShownDialogs(const ShownDialogs&) = delete;
    ShownDialogs& operator=(const ShownDialogs&) = delete;

    QStringList messages;
    int progressDialogs = 0;
    QString progressLabel;
    QString progressButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) {
            return QObject::eventFilter(watched, event);
        }
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            messages << box->text();
            QTimer::singleShot(0, box, &QDialog::reject);
        } else if (auto* progress = qobject_cast<QProgressDialog*>(watched)) {
            ++progressDialogs;
            if (const auto* label = progress->findChild<QLabel*>()) {
                progressLabel = label->text();
            }
            if (const auto* button = progress->findChild<QPushButton*>()) {
                progressButton = button->text();
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

/// Another program writing into a named pipe after a delay: it opens the pipe's writing end,
/// sends its bytes and closes it. Dropped before the delay is over, it writes nothing.
class LateWriter {
public:
    LateWriter(const QString& fifo, std::chrono::milliseconds delay, QByteArray bytes)
        : path_(QFile::encodeName(fifo).toStdString()), bytes_(std::move(bytes)) {
        thread_ = std::thread([this, delay] { run(delay); });
    }
    ~LateWriter() {
        {
            const std::lock_guard lock(mutex_);
            dropped_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    LateWriter(const LateWriter&) = delete;
    LateWriter& operator=(const LateWriter&) = delete;

    /// Whether the writer found a reader and sent everything.
    [[nodiscard]] bool wrote() const { return wrote_; }

private:
    void run(std::chrono::milliseconds delay) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, delay, [this] { return dropped_; })) {
                return;
            }
        }
        // Non-blocking: with no reader any more, the open fails instead of waiting forever.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        qsizetype sent = 0;
        while (sent < bytes_.size()) {
            const ssize_t n =
                ::write(fd, bytes_.constData() + sent, static_cast<size_t>(bytes_.size() - sent));
            if (n <= 0) {
                break;
            }
            sent += n;
        }
        ::close(fd);
        wrote_ = sent == bytes_.size();
    }

    std::string path_;
    QByteArray bytes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool dropped_ = false;
    std::atomic<bool> wrote_{false};
    std::thread thread_;
};

} // namespace

class WindowLoadCancelTest : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancellingAWaitingLoadChangesNothing_data();
    void cancellingAWaitingLoadChangesNothing();
    void aWriterComingAfterTheDialogLoadsNormally();

private:
    /// Table 1 loaded, two of its fields in the slots, one ticked and a cell picked: state that
    /// a load which gave up early would lose.
    void loadAndChooseInTable1();
    QString makeFifo(const QString& name);
};

void WindowLoadCancelTest::initTestCase() {
    QVERIFY(InstallFrenchTranslations(*QCoreApplication::instance()));
}

void WindowLoadCancelTest::init() {
    QVERIFY(openFixture());
}

void WindowLoadCancelTest::cleanup() {
    closeFixture();
}

void WindowLoadCancelTest::loadAndChooseInTable1() {
    QVERIFY(LoadNamedFile(form_, 1, writeFixture("eleves.csv", kTable1)));
    DoubleClickCell(form_->StringGrid1, 0, 1); // slot 1, which sorts the table by it
    DoubleClickCell(form_->StringGrid1, 0, 2); // slot 2
    Tick(form_->CheckListBox1, 1);
    ClickCell(form_->StringGrid1, 2, 1);
    QCOMPARE(form_->Slots.table1Fields, (SlotColumns{1, 2, 0, 0}));
    QCOMPARE(TickedCount(form_->CheckListBox1), 1);
    QCOMPARE(form_->Table1.cell(1, 1), "Durand"); // sorted by "Nom"
}

QString WindowLoadCancelTest::makeFifo(const QString& name) {
    const QString path = dir_->filePath(name);
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) {
        return {};
    }
    return path;
}

void WindowLoadCancelTest::cancellingAWaitingLoadChangesNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Annuler clicked") << false;
    QTest::newRow("Escape pressed") << true;
}

void WindowLoadCancelTest::cancellingAWaitingLoadChangesNothing() {
    QFETCH(bool, escape);
    loadAndChooseInTable1();
    const QStringList before = Table1State(form_);
    const QString fifo = makeFifo("attente.csv");
    QVERIFY(!fifo.isEmpty());

    bool answered = false;
    WhenModalShown<QProgressDialog>([&answered, escape](QWidget& modal) {
        answered = true;
        if (escape) {
            PressKey(modal, Qt::Key_Escape);
            return;
        }
        for (auto* button : modal.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Annuler")) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QFAIL("the progress dialog has no \"Annuler\" button");
    });
    ShownDialogs shown;
    {
        // Nobody writes; should the cancel not stop the read, the writing end is opened and
        // closed long after, so the test fails on what it finds instead of hanging.
        const LateWriter unblock(fifo, std::chrono::milliseconds(kModalWaitMs + 5000), {});
        LoadNamedFile(form_, 1, fifo);
    }
    QVERIFY(answered);
    QCOMPARE(shown.progressDialogs, 1);
    QCOMPARE(shown.progressLabel, QString("Chargement de la table..."));
    QCOMPARE(shown.progressButton, QString("Annuler"));
    QCOMPARE(shown.messages, QStringList());
    QCOMPARE(Table1State(form_), before);
    // The dialog, the bar and the hourglass are gone; the window takes input again.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(!form_->ProgressBar1->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(LoadNamedFile(form_, 1, writeFixture("autre.csv", kLateTable)));
    QCOMPARE(form_->Table1.cell(2, 1), "Roux");
}

void WindowLoadCancelTest::aWriterComingAfterTheDialogLoadsNormally() {
    loadAndChooseInTable1();
    const QString fifo = makeFifo("lente.csv");
    QVERIFY(!fifo.isEmpty());
    ShownDialogs shown;
    bool loaded = false;
    bool wrote = false;
    {
        const LateWriter writer(fifo, std::chrono::milliseconds(1500), kLateTable);
        loaded = LoadNamedFile(form_, 1, fifo);
        wrote = writer.wrote();
    }
    QVERIFY(wrote);
    QVERIFY(loaded);
    QCOMPARE(shown.messages, QStringList());
    // The wait was long enough for the dialog, which went with the load.
    QCOMPARE(shown.progressDialogs, 1);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The table read replaces the loaded one: its rows, its fields (unticked), and the slots
    // follow their fields by name ("Nom" moved to column 2, "Prénom" is gone).
    QCOMPARE(form_->Table1.rowCount(), 3);
    QCOMPARE(form_->Table1.cell(2, 1), "Roux");
    QCOMPARE(form_->Table1.cell(3, 2), "B2");
    QCOMPARE(form_->StringGrid1->model()->rowCount(), 3);
    QCOMPARE(Captions(form_->CheckListBox1), QStringList({"Classe", "Nom", "Badge"}));
    QCOMPARE(TickedCount(form_->CheckListBox1), 0);
    QCOMPARE(form_->Slots.table1Fields, (SlotColumns{2, 0, 0, 0}));
}

QTEST_MAIN(WindowLoadCancelTest)
#include "WindowLoadCancelTest.moc"
