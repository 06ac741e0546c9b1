// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/SharedFields.h"

#include "merge/DateReading.h"
#include "merge/NameFolding.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

namespace {

// Rows read to tell a column's kind: enough to see what it holds, bounded on large tables.
constexpr int kRowsRead = 4000;

/// What the rows read of one column hold.
struct ColumnLook {
    int nonEmpty = 0;
    int dates = 0;
    std::unordered_set<std::string> values; // folded
    std::unordered_set<int> days;
    std::string header; // folded, blanks kept

    [[nodiscard]] bool mostlyDates() const { return nonEmpty > 0 && dates * 5 >= nonEmpty * 4; }
    [[nodiscard]] bool nearlyOnePerRow() const {
        return nonEmpty > 1 && static_cast<int>(values.size()) * 10 >= nonEmpty * 9;
    }
};

ColumnLook lookAt(const TableGrid& grid, int column) {
    ColumnLook look;
    look.header = FoldedWords(grid.cell(column, 0));
    const int rows = grid.rowCount() - 1;
    const int step = std::max(1, rows / kRowsRead);
    for (int r = 1; r <= rows; r += step) {
        const std::string_view cell = grid.cell(column, r);
        std::string folded = FoldedWords(cell);
        if (folded.empty()) {
            continue;
        }
        ++look.nonEmpty;
        if (const std::optional<int> day = ReadDate(cell)) {
            ++look.dates;
            look.days.insert(*day);
        }
        look.values.insert(std::move(folded));
    }
    return look;
}

bool headerSays(const std::string& header, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
        return header.find(word) != std::string::npos;
    });
}

bool saysDate(const std::string& header) {
    return headerSays(header, {"nais", "ne le", "nee le", "ne e le", "date", "birth"});
}
bool saysGroup(const std::string& header) {
    return headerSays(header, {"classe", "division", "groupe", "section", "niveau", "div"});
}
bool saysCode(const std::string& header) {
    return headerSays(header, {"ident", "ine", "matricule", "numero", "code", "id"});
}

/// The share of a's values found among b's.
// The least share of one column's days found in the other for both to be one person's date.
constexpr double kLeastDaysShared = 0.05;

template <typename Set> double shareFound(const Set& a, const Set& b) {
    if (a.empty()) {
        return 0;
    }
    size_t found = 0;
    for (const auto& value : a) {
        found += b.count(value);
    }
    return static_cast<double>(found) / static_cast<double>(a.size());
}

template <typename Set> size_t distinctTogether(const Set& a, const Set& b) {
    Set all = a;
    all.insert(b.begin(), b.end());
    return all.size();
}

bool taken(const std::vector<int>& columns, int column) {
    return column == 0 || std::find(columns.begin(), columns.end(), column) != columns.end();
}

} // namespace

SharedKind KindOfColumns(const TableGrid& grid1, int column1, const TableGrid& grid2, int column2) {
    const ColumnLook a = lookAt(grid1, column1);
    const ColumnLook b = lookAt(grid2, column2);
    if (a.mostlyDates() && b.mostlyDates()) {
        return SharedKind::Date;
    }
    return a.nearlyOnePerRow() && b.nearlyOnePerRow() && a.nonEmpty > 10 ? SharedKind::Code
                                                                         : SharedKind::Group;
}

std::vector<SharedField> FindSharedFields(const TableGrid& grid1, const TableGrid& grid2,
                                          const std::vector<int>& taken1,
                                          const std::vector<int>& taken2) {
    std::vector<ColumnLook> looks1(static_cast<size_t>(std::max(grid1.colCount(), 0)));
    std::vector<ColumnLook> looks2(static_cast<size_t>(std::max(grid2.colCount(), 0)));
    for (int c = 1; c < grid1.colCount(); ++c) {
        if (!taken(taken1, c)) {
            looks1[static_cast<size_t>(c)] = lookAt(grid1, c);
        }
    }
    for (int c = 1; c < grid2.colCount(); ++c) {
        if (!taken(taken2, c)) {
            looks2[static_cast<size_t>(c)] = lookAt(grid2, c);
        }
    }
    // The best pair of each kind: header words first, then how many values both sides share.
    std::array<double, 3> best{0, 0, 0};
    std::array<SharedField, 3> chosen{};
    for (int c1 = 1; c1 < grid1.colCount(); ++c1) {
        const ColumnLook& a = looks1[static_cast<size_t>(c1)];
        for (int c2 = 1; c2 < grid2.colCount(); ++c2) {
            const ColumnLook& b = looks2[static_cast<size_t>(c2)];
            if (taken(taken1, c1) || taken(taken2, c2) || a.nonEmpty == 0 || b.nonEmpty == 0) {
                continue;
            }
            SharedKind kind = SharedKind::Group;
            double standing = 0;
            if (a.mostlyDates() && b.mostlyDates()) {
                // Days that tell people apart: a column of one day tells nothing. And days one
                // person's two rows would share: a birth date and a day of registration share
                // next to none.
                if (distinctTogether(a.days, b.days) < 2 ||
                    std::max(shareFound(a.days, b.days), shareFound(b.days, a.days)) <
                        kLeastDaysShared) {
                    continue;
                }
                kind = SharedKind::Date;
                standing = 1 + (saysDate(a.header) ? 1 : 0) + (saysDate(b.header) ? 1 : 0) +
                           shareFound(a.days, b.days);
            } else if (a.mostlyDates() || b.mostlyDates()) {
                continue;
            } else if (a.nearlyOnePerRow() && b.nearlyOnePerRow()) {
                // An identifier: its header says so, and some values are on both sides.
                if (!saysCode(a.header) || !saysCode(b.header) ||
                    shareFound(a.values, b.values) == 0) {
                    continue;
                }
                kind = SharedKind::Code;
                standing = 1 + shareFound(a.values, b.values);
            } else {
                // A class or group: a few values, most of each side's found on the other.
                const size_t distinct = distinctTogether(a.values, b.values);
                const size_t rows = static_cast<size_t>(a.nonEmpty + b.nonEmpty);
                const double shared =
                    std::min(shareFound(a.values, b.values), shareFound(b.values, a.values));
                if (distinct < 2 || distinct * 4 > std::max<size_t>(rows, 12) || shared < 0.5) {
                    continue;
                }
                standing = shared + (saysGroup(a.header) ? 1 : 0) + (saysGroup(b.header) ? 1 : 0);
            }
            const auto k = static_cast<size_t>(kind);
            if (standing > best[k]) {
                best[k] = standing;
                chosen[k] = {c1, c2, kind};
            }
        }
    }
    std::vector<SharedField> fields;
    for (size_t k = 0; k < chosen.size(); ++k) {
        if (best[k] > 0) {
            fields.push_back(chosen[k]);
        }
    }
    return fields;
}

std::string SharedFieldsText(const std::vector<SharedField>& fields, const TableGrid& grid1,
                             const TableGrid& grid2) {
    std::string text;
    for (const SharedField& field : fields) {
        if (!text.empty()) {
            text += ", ";
        }
        text += grid1.cell(field.column1, 0);
        text += " = ";
        text += grid2.cell(field.column2, 0);
    }
    return text;
}
