// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ClearGlyph.h"

#include <QPainter>
#include <QPixmap>

QIcon MakeClearGlyph() {
    QPixmap picture(16, 16);
    // A new QPixmap's pixels are undefined, so the pixmap is cleared to transparent before
    // anything is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::red));
    // The disc is inset by half a pixel so its antialiased edge stays inside the 16 pixels.
    painter.drawEllipse(QRectF(0.5, 0.5, 15.0, 15.0));
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    // The two strokes, from (5,5) to (11,11) and from (11,5) to (5,11), cross at the disc's centre
    // (8,8).
    painter.drawLine(QPointF(5.0, 5.0), QPointF(11.0, 11.0));
    painter.drawLine(QPointF(11.0, 5.0), QPointF(5.0, 11.0));
    painter.end();
    return QIcon(picture);
}
