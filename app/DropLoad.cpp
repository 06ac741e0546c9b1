// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DropLoad.h"

#include "app/CommandBoundary.h"
#include "app/Unit1.h"
#include "platform/JumelixError.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

namespace {

void LoadPathInto(TForm1* form, int table, const std::string& path) {
    if (table == 1) {
        form->LoadTableFromPath(form->StringGrid1, form->CheckListBox1, path);
    } else {
        form->LoadTableFromPath(form->StringGrid2, form->CheckListBox2, path);
    }
}

// Takes drops on one grid's cell area. The drop is accepted at once and the load runs from the
// event loop: the load may ask the ENT question, and the program the file came from waits
// for the drop's answer until then.
class FileDropTarget : public QObject {
public:
    FileDropTarget(TForm1* form, int table, QWidget* area)
        : QObject(area), form_(form), table_(table) {
        area->setAcceptDrops(true);
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            // Anything naming files is taken, so that what cannot be loaded is explained when
            // it is dropped rather than silently refused.
            if (drag->mimeData()->hasUrls()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData()->hasUrls()) {
                drop->ignore();
                return true;
            }
            const QList<QUrl> urls = drop->mimeData()->urls();
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            QTimer::singleShot(0, form_, [form = form_, table = table_, urls] {
                std::string path;
                if (RunCommand(form, [&] { path = DroppedFilePath(urls); })) {
                    LoadNamedFile(form, table, QFile::decodeName(path.c_str()));
                }
            });
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    TForm1* form_;
    int table_;
};

} // namespace

std::string DroppedFilePath(const QList<QUrl>& urls) {
    if (urls.size() != 1) {
        throw JumelixError("Un seul fichier peut \u00eatre d\u00e9pos\u00e9 \u00e0 la fois sur "
                           "une table");
    }
    const QUrl& url = urls.constFirst();
    if (!url.isLocalFile()) {
        throw JumelixError(url.toDisplayString().toStdString() +
                           " n'est pas un fichier de cet ordinateur : seul un fichier de cet "
                           "ordinateur peut \u00eatre charg\u00e9");
    }
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isDir()) {
        throw JumelixError("Un dossier ne peut pas \u00eatre charg\u00e9 : d\u00e9poser un "
                           "fichier de ce dossier");
    }
    return QFile::encodeName(path).toStdString();
}

bool LoadNamedFile(TForm1* form, int table, const QString& path) {
    const bool loaded =
        RunCommand(form, [&] { LoadPathInto(form, table, QFile::encodeName(path).toStdString()); });
    // The open dialog reopens on the file last loaded, whichever way it was chosen.
    form->OpenDialog1->selectFile(QFileInfo(path).absoluteFilePath());
    return loaded;
}

void AcceptFileDrops(TForm1* form) {
    new FileDropTarget(form, 1, form->StringGrid1->viewport());
    new FileDropTarget(form, 2, form->StringGrid2->viewport());
}
