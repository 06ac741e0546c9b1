// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowSettings.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QStringList>

namespace {

// An INI file on every system, so it is one file a user can find, copy or delete.
QSettings Settings() {
    // Each call opens the same INI file in the user's scope. A QSettings writes its changes back
    // when it is destroyed, so each helper's own object settles its writes.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Jumelix"),
                     QStringLiteral("Jumelix"));
}

QString TableFileKey(Side side) {
    // The two sides are kept apart in the "fichiers" group as fichiers/table1 and fichiers/table2.
    return side == Side::Table1 ? QStringLiteral("fichiers/table1")
                                : QStringLiteral("fichiers/table2");
}

QString LayoutGroup(const QString& layoutKey) {
    // Each pair of layouts has its own subgroup under "dispositions", named by its key.
    return QStringLiteral("dispositions/") + layoutKey;
}

// The header line of a loaded table: its header cells past the row-number column, joined.
QByteArray HeaderLine(const TableGrid& table) {
    QByteArray line;
    // Starts at column 1, and each cell is followed by ';', so headers A and B give "A;B;".
    for (int c = 1; c < table.colCount(); ++c) {
        const std::string_view cell = table.cell(c, 0);
        line.append(cell.data(), static_cast<qsizetype>(cell.size()));
        line.append(';');
    }
    return line;
}

QString IntList(const std::vector<int>& values) {
    // {3, 0, 7} gives "3,0,7", and an empty list gives an empty text.
    QStringList texts;
    for (const int value : values) {
        texts << QString::number(value);
    }
    return texts.join(QLatin1Char(','));
}

std::vector<int> ReadIntList(const QString& text, int limit) {
    std::vector<int> values;
    // Empty parts are skipped, and a part that is not a number or lies outside 0 to limit-1 is
    // dropped. For example, "3,,x,-1,7" gives {3, 7} for any limit above 7. Order and repeats are
    // kept.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // A hand-edited or damaged file gives nothing wild to the window.
        if (ok && value >= 0 && value < limit) {
            values.push_back(value);
        }
    }
    return values;
}

// The largest column read back is kMostColumns - 1 = 1,048,575, and a stored value at or past it
// is ignored.
constexpr int kMostColumns = 1 << 20;
// In the order of LayoutChoices::options: key i reads and writes options[i].
constexpr std::array<const char*, 3> kOptionKeys{"supprimerEspace", "remplacerSpeciaux",
                                                 "arretPremierEspace"};

} // namespace

QString WindowSettingsFile() {
    return Settings().fileName();
}

QString LastTableFile(Side side) {
    return Settings().value(TableFileKey(side)).toString();
}

void RememberTableFile(Side side, const QString& path) {
    Settings().setValue(TableFileKey(side), path);
}

QString LastSaveFolder() {
    return Settings().value(QStringLiteral("fichiers/dossierEnregistrement")).toString();
}

void RememberSaveFolder(const QString& folder) {
    Settings().setValue(QStringLiteral("fichiers/dossierEnregistrement"), folder);
}

QString LayoutPairKey(const TableGrid& table1, const TableGrid& table2) {
    // The key is the SHA-256 of both header lines as 64 hex digits, so swapping the two tables
    // gives another key.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const QByteArray line1 = HeaderLine(table1);
    const QByteArray line2 = HeaderLine(table2);
    // Each line's length first, so no two pairs of lines run together into the same bytes.
    digest.addData(QByteArray::number(line1.size()) + '\n' + line1);
    digest.addData(QByteArray::number(line2.size()) + '\n' + line2);
    return QString::fromLatin1(digest.result().toHex());
}

std::optional<LayoutChoices> RememberedChoices(const QString& layoutKey) {
    QSettings settings = Settings();
    if (!settings.childGroups().contains(QStringLiteral("dispositions"))) {
        return std::nullopt;
    }
    settings.beginGroup(LayoutGroup(layoutKey));
    // An empty or absent group means this pair of layouts was never remembered.
    if (settings.childKeys().isEmpty()) {
        return std::nullopt;
    }
    LayoutChoices choices;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        for (const Side side : {Side::Table1, Side::Table2}) {
            const QString key = QStringLiteral("champ%1_%2").arg(slot).arg(SideIndex(side) + 1);
            bool ok = false;
            const int column = settings.value(key).toInt(&ok);
            // A key that is absent, not a number or out of range leaves that side of the slot as
            // none.
            if (settings.contains(key) && ok && column >= 0 && column < kMostColumns) {
                choices.columns[SlotIndex(slot)][SideIndex(side)] = column;
            }
        }
    }
    choices.ticked1 =
        ReadIntList(settings.value(QStringLiteral("coches1")).toString(), kMostColumns);
    choices.ticked2 =
        ReadIntList(settings.value(QStringLiteral("coches2")).toString(), kMostColumns);
    for (size_t i = 0; i < kOptionKeys.size(); ++i) {
        // An absent option keeps LayoutChoices' own default (true, true, false).
        choices.options[i] =
            settings.value(QLatin1String(kOptionKeys[i]), choices.options[i]).toBool();
    }
    return choices;
}

void RememberChoices(const QString& layoutKey, const LayoutChoices& choices) {
    QSettings settings = Settings();
    // The old group is removed first. Only set columns are written, so without this a side that
    // became free would come back with its former column.
    settings.remove(LayoutGroup(layoutKey));
    settings.beginGroup(LayoutGroup(layoutKey));
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        for (const Side side : {Side::Table1, Side::Table2}) {
            const auto& column = choices.columns[SlotIndex(slot)][SideIndex(side)];
            if (column) {
                settings.setValue(QStringLiteral("champ%1_%2").arg(slot).arg(SideIndex(side) + 1),
                                  *column);
            }
        }
    }
    settings.setValue(QStringLiteral("coches1"), IntList(choices.ticked1));
    settings.setValue(QStringLiteral("coches2"), IntList(choices.ticked2));
    for (size_t i = 0; i < kOptionKeys.size(); ++i) {
        settings.setValue(QLatin1String(kOptionKeys[i]), choices.options[i]);
    }
}

void ForgetWindowSettings() {
    QSettings settings = Settings();
    // clear empties the whole file, not just one pair of layouts, and sync writes the emptied file
    // at once.
    settings.clear();
    settings.sync();
}
