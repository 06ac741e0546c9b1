// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SheetChoiceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SheetChoiceDialog::SheetChoiceDialog(QWidget* parent, const QString& fileName,
                                     const std::vector<std::string>& sheets)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Choisir la feuille"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(
        QStringLiteral("Le classeur %1 a plusieurs feuilles : laquelle charger ?").arg(fileName),
        this));
    Sheets = new QListWidget(this);
    for (const auto& sheet : sheets) {
        Sheets->addItem(QString::fromStdString(sheet));
    }
    // The first sheet is current from the start, so OK alone loads it. An empty list has no
    // current row, which AskSheet reports as none.
    Sheets->setCurrentRow(0);
    column->addWidget(Sheets);
    auto* buttons = new QDialogButtonBox(this);
    // Captions written out: the translated standard buttons carry accelerator marks.
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    // "Annuler" does not become the default button when it takes the focus, so Enter does not
    // cancel.
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts with the clicked sheet as the current row.
    connect(Sheets, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    column->addWidget(buttons);
}

std::optional<int> AskSheet(QWidget* parent, const QString& fileName,
                            const std::vector<std::string>& sheets) {
    SheetChoiceDialog dialog(parent, fileName, sheets);
    // A rejected dialog, or an accepted one with no current row, gives none.
    if (dialog.exec() != QDialog::Accepted || dialog.Sheets->currentRow() < 0) {
        return std::nullopt;
    }
    // List rows count from 0 and sheet numbers from 1, so the second sheet, row 1, returns 2.
    return dialog.Sheets->currentRow() + 1;
}
