// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnsavedMerge.h"

#include <QMessageBox>
#include <QPushButton>

bool ConfirmQuitWithUnsavedMerge(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Jumelix"),
                    QString::fromUtf8(kUnsavedMergeQuestion), QMessageBox::NoButton, parent);
    // Captions written out: the translated standard buttons carry accelerator marks.
    QPushButton* yes = box.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
    // With "Non" as both default and escape button, Enter and Escape both answer no and keep the
    // window open.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    // True only when "Oui" was the button clicked.
    return box.clickedButton() == yes;
}
