// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowFonts.h"

#include <QString>
#include <QStringList>

QFont WindowFont(int pixelSize, bool bold) {
    QFont font;
    // The first family installed on the machine is used, in this order.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans Narrow"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    // With none of them installed, the hint leads to the system's own sans-serif.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
