// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FieldChoice.h"

#include "cli/Arguments.h"
#include "load/TableLoad.h"
#include "table/Cp1252.h"

#include <charconv>

namespace {

/// The column `name` designates, if any: a header first, so that a header "#2" is itself.
std::optional<int> findField(const TableGrid& grid, const std::string& name) {
    if (const auto bytes = Utf8ToCp1252(name)) {
        for (int c = 1; c < grid.colCount(); ++c) {
            if (grid.cell(c, 0) == *bytes) {
                return c;
            }
        }
    }
    if (name.size() > 1 && name[0] == '#') {
        int column = 0;
        const auto [end, error] =
            std::from_chars(name.data() + 1, name.data() + name.size(), column);
        // A column past the last would compare or sort on cells that are all empty.
        if (error == std::errc() && end == name.data() + name.size() && column >= 1 &&
            column < grid.colCount()) {
            return column;
        }
    }
    return std::nullopt;
}

[[noreturn]] void unknownField(const std::string& name, int table) {
    throw UsageError("champ inconnu dans la table " + std::to_string(table) + " : " + name);
}

} // namespace

int ResolveField(const TableGrid& grid, const std::string& name, int table) {
    if (const auto column = findField(grid, name)) {
        return *column;
    }
    unknownField(name, table);
}

std::pair<int, int> ResolveKeyPair(const TableGrid& table1, const TableGrid& table2,
                                   const std::string& pair) {
    std::optional<std::pair<int, int>> found;
    // What to name when no cut works: table 2's side of the first cut whose table-1 side is
    // known, else table 1's side of the first cut.
    std::optional<std::string> unknownIn2;
    for (size_t equals = pair.find('='); equals != std::string::npos;
         equals = pair.find('=', equals + 1)) {
        const std::string name1 = pair.substr(0, equals);
        const std::string name2 = pair.substr(equals + 1);
        const auto column1 = findField(table1, name1);
        if (!column1) {
            continue;
        }
        const auto column2 = findField(table2, name2);
        if (!column2) {
            if (!unknownIn2) {
                unknownIn2 = name2;
            }
            continue;
        }
        if (found) {
            throw UsageError("paire de champs ambigu\u00eb (plusieurs coupures au \"=\") : " +
                             pair);
        }
        found.emplace(*column1, *column2);
    }
    if (found) {
        return *found;
    }
    if (unknownIn2) {
        unknownField(*unknownIn2, 2);
    }
    unknownField(pair.substr(0, pair.find('=')), 1);
}

std::vector<FieldItem> TickedFieldItems(const TableGrid& grid,
                                        const std::optional<std::vector<std::string>>& ticked,
                                        int table) {
    std::vector<FieldItem> items;
    for (auto& name : FieldNames(grid)) {
        items.push_back({std::move(name), !ticked.has_value()});
    }
    if (ticked) {
        for (const auto& name : *ticked) {
            items[static_cast<size_t>(ResolveField(grid, name, table) - 1)].ticked = true;
        }
    }
    return items;
}
