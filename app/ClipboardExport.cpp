// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ClipboardExport.h"

#include "app/GridView.h"
#include "files/TableExport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void CopyGridToClipboard(const TableGrid& grid) {
    // The grid is formatted once. Those same bytes feed both the decoded Unicode text and the raw
    // Windows-1252 form, so the two can never disagree.
    const std::string bytes = FormatGridForClipboard(grid);
    auto* mime = new QMimeData;
    mime->setText(DecodeCp1252(bytes));
    // The byte array is built with an explicit length, so any zero byte inside the text is kept
    // rather than ending it.
    mime->setData(QString::fromLatin1(kCp1252TextMime),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(mime);
}
