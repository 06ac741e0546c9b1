// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions the user takes by hand, remembered for the pair of table layouts they were taken
// on: every manual merge, every answered question, every accepted suggestion and every pair said
// to be two people is kept in the user's data folder, and offered again when the same layouts
// are merged next time.
#include "app/FileDialogs.h"
#include "app/ResultGridsChange.h"
#include "app/Unit1.h"
#include "app/WindowSettings.h"
#include "files/SafeSave.h"
#include "platform/JumelixError.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

std::string LocalName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Joined(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const auto& line : lines) {
        texts << QString::fromStdString(line);
    }
    return texts.join(QStringLiteral(" ; "));
}

// "12 décisions de la dernière fois s'appliquent. Les appliquer ?"
bool ConfirmReplay(QWidget* parent, int count) {
    const QString question =
        count == 1
            ? QStringLiteral("1 décision de la dernière fois s'applique. L'appliquer ?")
            : QStringLiteral("%1 décisions de la dernière fois s'appliquent. Les appliquer ?")
                  .arg(count);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Jumelix"), question,
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ReplayQuestion"));
    // Captions written out: the translated standard buttons carry accelerator marks.
    QPushButton* yes = box.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

// Where a field-list item keeps its "Identifiant" mark.
constexpr int kIdentifierRole = Qt::UserRole + 1;

} // namespace

std::vector<int> IdentifierColumns(const QListWidget* fieldList) {
    std::vector<int> columns;
    for (int i = 0; i < fieldList->count(); ++i) {
        if (fieldList->item(i)->data(kIdentifierRole).toBool()) {
            columns.push_back(i + 1);
        }
    }
    return columns;
}

void TForm1::ShowFieldMenu(QListWidget* fieldList, const QPoint& pos) {
    QListWidgetItem* item = fieldList->itemAt(pos);
    if (item == nullptr) {
        return;
    }
    QMenu menu(fieldList);
    QAction* identifier = menu.addAction(QStringLiteral("Identifiant"));
    identifier->setCheckable(true);
    const bool marked = item->data(kIdentifierRole).toBool();
    identifier->setChecked(marked);
    // Two identifiers a table at most, as a decision records them.
    identifier->setEnabled(marked || IdentifierColumns(fieldList).size() <
                                         static_cast<size_t>(kDecisionIdentifierFields));
    if (menu.exec(fieldList->viewport()->mapToGlobal(pos)) != identifier) {
        return;
    }
    item->setData(kIdentifierRole, !marked);
    QFont font = item->font();
    font.setUnderline(!marked);
    item->setFont(font);
    item->setToolTip(!marked ? QStringLiteral("Identifiant : les décisions suivent cette valeur")
                             : QString());
}

void TForm1::OpenLayoutDecisions() {
    Decisions = DecisionList{};
    decisionsDamaged_.clear();
    decisionsWritable_ = true;
    decisionsFile_.clear();
    if (!loaded1_ || !loaded2_) {
        return;
    }
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/decisions";
    decisionsFile_ = folder + "/" + LayoutPairKey(Table1, Table2) + ".csv";
    try {
        DecisionsRead read = ReadDecisionsFile(LocalName(decisionsFile_));
        Decisions = std::move(read.decisions);
        decisionsDamaged_ = std::move(read.damagedLines);
        decisionsWritable_ = read.canRewrite();
        const auto warnings = DecisionWarnings(read, DecisionCounts{});
        if (!warnings.empty()) {
            StatusNote->setText(Joined(warnings));
        }
    } catch (const JumelixError& error) {
        // Decisions that cannot be read are not overwritten; the merge goes on without them.
        decisionsWritable_ = false;
        StatusNote->setText(QStringLiteral("Décisions non lues : ") +
                            QString::fromUtf8(error.what()));
    }
}

void TForm1::RecordDecision(Verdict verdict, DecidedBy how, const TableGrid& table1, int row1,
                            const TableGrid& table2, int row2) {
    if (!runFields_ || row1 <= 0 || row2 <= 0) {
        return;
    }
    Decisions.add(DecisionAbout(verdict, how, *runFields_, table1, row1, table2, row2));
    if (decisionsFile_.isEmpty() || !decisionsWritable_) {
        return;
    }
    try {
        QDir().mkpath(QFileInfo(decisionsFile_).path());
        SaveSafely(LocalName(decisionsFile_),
                   [this](ByteSink& sink) { WriteDecisions(Decisions, decisionsDamaged_, sink); });
    } catch (const JumelixError& error) {
        // The step itself is done; only its memory for next time failed, which the user is told.
        StatusNote->setText(QStringLiteral("Décision non enregistrée : ") +
                            QString::fromUtf8(error.what()));
    }
}

std::unique_ptr<DecisionReplay> TForm1::AskReplay(const MergeInputs& inputs) {
    if (Decisions.size() == 0 || !runFields_) {
        return nullptr;
    }
    // How many apply is known from the exact merge itself, made aside with the remembered
    // answers only: the tables shown do not change unless the user says so.
    DecisionReplay counting(Decisions, *runFields_);
    TableGrid merged;
    TableGrid unmerged1;
    TableGrid unmerged2;
    RunMerge(inputs, MergeResults{merged, unmerged1, unmerged2},
             counting.resolver(inputs.table1, inputs.table2, nullptr), measure_);
    const DecisionCounts counts = counting.thatApply(unmerged1, unmerged2).counts;
    if (counts.apply() == 0 || !ConfirmReplay(this, counts.apply())) {
        return nullptr;
    }
    return std::make_unique<DecisionReplay>(Decisions, *runFields_);
}

void TForm1::RefusePairClick() {
    const int left = PickedRow(StringGrid5);
    const int right = PickedRow(StringGrid6);
    if (left <= 0 || right <= 0) {
        StatusNote->setText(
            QStringLiteral("Choisir une ligne dans chacune des deux tables non fusionnées"));
        return;
    }
    RecordDecision(Verdict::DifferentPeople, DecidedBy::Hand, Unmerged1, left, Unmerged2, right);
    StatusNote->setText(QStringLiteral("Pas la même personne : %1 \u2260 %2")
                            .arg(RowLabel(Side::Table1, left), RowLabel(Side::Table2, right)));
}

void TForm1::SaveDecisionsClick() {
    QFileDialog dialog(this, QStringLiteral("Enregistrer les décisions"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("décisions (*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QStringLiteral("decisions.csv"));
    SettleFileDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = dialog.selectedFiles().constFirst();
    SaveSafely(LocalName(path),
               [this](ByteSink& sink) { WriteDecisions(Decisions, decisionsDamaged_, sink); });
    StatusNote->setText(QStringLiteral("Enregistré : ") + QDir::toNativeSeparators(path));
}

void TForm1::LoadDecisionsClick() {
    QFileDialog dialog(this, QStringLiteral("Charger des décisions"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("décisions (*.csv)"));
    SettleFileDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    DecisionsRead read = ReadDecisionsFile(LocalName(dialog.selectedFiles().constFirst()));
    // Taken after the ones already known: a pair decided in both keeps the file's decision.
    for (const Decision& decision : read.decisions.all()) {
        Decisions.add(decision);
    }
    if (!decisionsFile_.isEmpty() && decisionsWritable_) {
        QDir().mkpath(QFileInfo(decisionsFile_).path());
        SaveSafely(LocalName(decisionsFile_),
                   [this](ByteSink& sink) { WriteDecisions(Decisions, decisionsDamaged_, sink); });
    }
    QString said = QStringLiteral("%1 décisions chargées").arg(read.decisions.size());
    const auto warnings = DecisionWarnings(read, DecisionCounts{});
    if (!warnings.empty()) {
        said += QStringLiteral(" ; ") + Joined(warnings);
    }
    StatusNote->setText(said);
}
