// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileDialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Selects the name the dialog offers once it is on screen: a path typed next replaces it
// instead of being appended to it.
class SelectNameOnShow : public QObject {
public:
    explicit SelectNameOnShow(QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show) {
            // After the dialog's own show handling, which may still write the name box.
            QTimer::singleShot(0, dialog_, [dialog = dialog_] {
                if (QLineEdit* box = FileNameBox(dialog)) {
                    box->selectAll();
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QFileDialog* dialog_;
};

} // namespace

QString WithSaveSuffix(const QString& name, bool workbook) {
    if (name.isEmpty()) {
        return name;
    }
    QString stem = name;
    for (const QString& suffix : {QStringLiteral(".csv"), QStringLiteral(".xlsx")}) {
        if (stem.endsWith(suffix, Qt::CaseInsensitive)) {
            stem.chop(suffix.size());
            break;
        }
    }
    return stem + (workbook ? QStringLiteral(".xlsx") : QStringLiteral(".csv"));
}

QString FirstOpenFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const bool hasDocuments = !documents.isEmpty() && QDir(documents).exists();
    return hasDocuments ? documents : QDir::homePath();
}

QLineEdit* FileNameBox(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void SettleFileDialog(QFileDialog* dialog) {
    if (const QScreen* screen = dialog->screen()) {
        // Wide enough for the size and date columns beside long names.
        dialog->resize(screen->availableGeometry().size() * 2 / 3);
    }
    dialog->installEventFilter(new SelectNameOnShow(dialog));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        // Enter confirms the dialog while the list may still be open over the window; left
        // there, the next click would only close it.
        if (QLineEdit* box = FileNameBox(dialog); box != nullptr && box->completer() != nullptr) {
            box->completer()->popup()->hide();
        }
    });
}
