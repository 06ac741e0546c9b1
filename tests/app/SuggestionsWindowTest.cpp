// SPDX-License-Identifier: GPL-3.0-or-later
// "Proposer des correspondances..." in the window, from the unmerged left grid's menu: after
// "Démarrer", the pairs the dialog starts ticked are the command line's suggestions scoring the
// default acceptance or more, and "Fusionner" leaves the three result tables byte for byte as
// `jumelix-cli merge --accept-suggestions` writes them.
#include "support/WindowDriver.h"

#include "app/GridView.h"
#include "app/StartUp.h"
#include "app/Unit1.h"
#include "app/Unit4.h"
#include "merge/Unit2.h"

#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Table 1 of the small pair: a pupil found exactly, one found although written with accents, a
// long name with a typo, a pupil whose two names the canteen swapped, one with nobody alike and
// a compound first name cut short (suggested below the default). Windows-1252.
const QByteArray kPupils = "Nom;Pr\xE9nom;Classe\r\n"
                           "Durand;Paul;6A\r\n"
                           "Lef\xE8vre;H\xE9l\xE8ne;5B\r\n"
                           "Vandenberghe;Maximilien;4C\r\n"
                           "Moreau;Zo\xE9;3D\r\n"
                           "Roux;Eve;6B\r\n"
                           "Bernard;Marie-Claire;5A\r\n";
const QByteArray kCanteen = "NOM;PRENOM;Badge\r\n"
                            "DURAND;PAUL;B1\r\n"
                            "LEFEVRE;HELENE;B2\r\n"
                            "VANDENBERGE;MAXIMILIEN;B3\r\n"
                            "ZOE;MOREAU;B4\r\n"
                            "BLANC;LUC;B5\r\n"
                            "BERNARD;MARIE;B6\r\n";

// One suggestion as the dialog shows it and as the command line lists it: score, reason, detail,
// both row numbers in the unmerged tables, then the compared fields of table 1 and of table 2.
using Suggestion = QStringList;

// The suggestions file jumelix-cli writes, one entry a line, its header left out; the last
// cell of each, whether the pair was accepted, is moved to `accepted` when given.
QList<Suggestion> ListedSuggestions(const QByteArray& file, QList<bool>* accepted = nullptr) {
    QList<Suggestion> listed;
    const QList<QByteArray> lines = file.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            continue;
        }
        Suggestion cells;
        for (const QByteArray& cell : line.split(';')) {
            cells << DecodeCp1252(std::string_view(cell.constData(), cell.size()));
        }
        const QString acceptedCell = cells.takeLast();
        if (accepted != nullptr) {
            *accepted << (acceptedCell == QStringLiteral("oui"));
        }
        listed << cells;
    }
    return listed;
}

} // namespace

class SuggestionsWindowTest : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void preTickedSuggestionsMergeAsTheCommandLineAccepts_data();
    void preTickedSuggestionsMergeAsTheCommandLineAccepts();
};

void SuggestionsWindowTest::init() {
    QVERIFY(openFixture());
}

void SuggestionsWindowTest::cleanup() {
    closeFixture();
}

void SuggestionsWindowTest::preTickedSuggestionsMergeAsTheCommandLineAccepts_data() {
    QTest::addColumn<QString>("table1");
    QTest::addColumn<QString>("table2");
    QTest::addColumn<int>("questions"); // ambiguous rows "Démarrer" asks about

    const QString examples = QStringLiteral(JUMELIX_EXAMPLES_DIR);
    // Two pupils of the examples appear twice in the canteen list.
    QTest::newRow("examples") << examples + "/eleves-vie-scolaire.csv"
                              << examples + "/eleves-cantine.csv" << 2;
    QTest::newRow("accents, typo, swapped names") << QString() << QString() << 0;
}

void SuggestionsWindowTest::preTickedSuggestionsMergeAsTheCommandLineAccepts() {
    QFETCH(QString, table1);
    QFETCH(QString, table2);
    QFETCH(int, questions);
    if (table1.isEmpty()) {
        table1 = dir_->filePath("eleves.csv");
        table2 = dir_->filePath("cantine.csv");
        WriteFile(table1, kPupils);
        WriteFile(table2, kCanteen);
    }

    // Every field of both tables added, Nom against NOM and Prénom against PRENOM.
    LoadBothTables(*form_, table1, table2);
    QVERIFY(form_->Table1.rowCount() > 1 && form_->Table2.rowCount() > 1);
    TickAllAndCompare(*form_, {1, 2});
    QVERIFY(form_->SpeedButton3->isEnabled());

    // Each ambiguous row is given up ("Annuler"), as the command line does by default.
    StartGivingUpQuestions(*form_, questions);

    const QString listedPath = dir_->filePath("cli-suggestions.csv");
    QVERIFY(RunCommandLine({"merge", table1, table2, "--key", "Nom=NOM", "--key",
                            QString::fromUtf8("Prénom=PRENOM"), "--suggestions", listedPath,
                            "--accept-suggestions", "--merged", dir_->filePath("cli-fusion.csv"),
                            "--unmerged1", dir_->filePath("cli-reste1.csv"), "--unmerged2",
                            dir_->filePath("cli-reste2.csv")}));
    QList<bool> accepted;
    const QList<Suggestion> listed = ListedSuggestions(ReadFile(listedPath), &accepted);
    QList<Suggestion> expectedTicked;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const Suggestion& suggestion = listed[i];
        if (suggestion.value(0).toInt() >= kDefaultAcceptScore) {
            expectedTicked << suggestion;
        }
        // Only a pair ticked at first can have been accepted.
        QVERIFY(!accepted[i] || suggestion.value(0).toInt() >= kDefaultAcceptScore);
    }
    QVERIFY(accepted.contains(true));
    // Something is merged by the suggestions in every case, or the comparison below proves
    // nothing about them.
    QVERIFY(!expectedTicked.isEmpty());

    // The dialog, opened from the unmerged left grid's menu: what it starts ticked, as shown.
    ClickTab(form_->PageControl1, 1);
    QList<Suggestion> shownTicked;
    int shown = 0;
    WhenModalShown<TSuggestionsDlg>([&](QWidget& modal) {
        auto& dialog = static_cast<TSuggestionsDlg&>(modal);
        QAbstractItemModel* model = dialog.PairList->model();
        shown = model->rowCount();
        const std::vector<SuggestedPair> ticked = dialog.Pairs->tickedPairs();
        size_t next = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data(Qt::CheckStateRole).toInt() != Qt::Checked) {
                continue;
            }
            Suggestion line;
            // Score, reason and detail, as the file has them before the row numbers.
            line << model->index(r, 0).data().toString() << model->index(r, 1).data().toString()
                 << model->index(r, 2).data().toString();
            // The rows the dialog will merge, in the order it lists them.
            if (next < ticked.size()) {
                line << QString::number(ticked[next].row1) << QString::number(ticked[next].row2);
            }
            ++next;
            for (int c = 3; c < model->columnCount(); ++c) {
                line << model->index(r, c).data().toString();
            }
            shownTicked << line;
        }
        QTest::mouseClick(dialog.MergeButton, Qt::LeftButton);
    });
    RightClick(form_->StringGrid5->viewport());
    QMenu* menu = OpenMenu();
    QVERIFY(menu != nullptr);
    ClickMenuItem(menu, QStringLiteral("Proposer des correspondances..."));
    // The dialog lists what the command line lists, the pairs below the default left unticked.
    QCOMPARE(shown, listed.size());
    // The dialog lists best first, the command line by row: the same pairs either way.
    std::sort(shownTicked.begin(), shownTicked.end());
    std::sort(expectedTicked.begin(), expectedTicked.end());
    QCOMPARE(shownTicked, expectedTicked);

    ClickTab(form_->PageControl1, 2);
    SaveThroughMenu(form_->StringGrid3, "Sauver", dir_->filePath("fusion.csv"));
    ClickTab(form_->PageControl1, 1);
    SaveThroughMenu(form_->StringGrid5, "Sauver", dir_->filePath("reste1.csv"));
    SaveThroughMenu(form_->StringGrid6, "Sauver", dir_->filePath("reste2.csv"));
    for (const QString& name : QStringList{"fusion.csv", "reste1.csv", "reste2.csv"}) {
        const QByteArray saved = ReadFile(dir_->filePath(name));
        QVERIFY2(saved != "<missing>", qPrintable(name));
        QCOMPARE(saved, ReadFile(dir_->filePath("cli-" + name)));
    }
}

QTEST_MAIN(SuggestionsWindowTest)
#include "SuggestionsWindowTest.moc"
