#include "table/SortGridByColumn.h"

#include "files/Cp1252.h"
#include "table/GridOperations.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

std::unique_ptr<icu::Collator> makeCollator() {
    // The C/POSIX environment gives ICU the en_US_POSIX locale, whose tailoring orders ASCII
    // by code point ("a" after "B"); the root collation is what such a user expects.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getVariant(), "POSIX") == 0 || std::strcmp(locale.getName(), "c") == 0 ||
        std::strcmp(locale.getName(), "C") == 0) {
        locale = icu::Locale::getRoot();
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Case never decides; accents only when the base letters of both texts agree throughout.
    collator->setStrength(icu::Collator::SECONDARY);
    // Signs, the "@" and the line breaks behind each cell must weigh, before digits and letters.
    status = U_ZERO_ERROR;
    collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    return collator;
}

} // namespace

void SortGridByColumn(TableGrid& grid, int column) {
    const int n = grid.rowCount() - 1;
    if (n < 1) {
        return;
    }
    const auto collator = makeCollator();

    // Row numbers are distinct, so the key, the "@", the number and its CR LF always decide:
    // the rest of the row text never needs to be collated.
    std::vector<std::string> sortKeys(static_cast<size_t>(n));
    std::u16string composite;
    std::string bytes;
    for (int r = 1; r <= n; ++r) {
        const RowCells& row = grid.row(r);
        bytes.assign(grid.cell(column, r));
        bytes.push_back('@');
        bytes.append(row.cell(0));
        bytes.append("\r\n");
        composite = Cp1252ToUtf16(bytes);
        const icu::UnicodeString text(false, composite.data(),
                                      static_cast<int32_t>(composite.size()));
        std::string& key = sortKeys[static_cast<size_t>(r - 1)];
        key.resize(64);
        int32_t length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                                              static_cast<int32_t>(key.size()));
        if (length > static_cast<int32_t>(key.size())) {
            key.resize(static_cast<size_t>(length));
            length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
        }
        key.resize(static_cast<size_t>(length));
    }
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return sortKeys[static_cast<size_t>(a - 1)] < sortKeys[static_cast<size_t>(b - 1)];
    });
    sortKeys = {};

    // Rows go back through their text form: every empty cell of the extent becomes " ", and the
    // row loses whatever it held beyond the last column.
    const auto columns = static_cast<size_t>(grid.colCount());
    std::vector<RowCells> sorted(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        sorted[static_cast<size_t>(i)] = grid.takeRow(order[static_cast<size_t>(i)]);
    }
    RowBuilder builder;
    for (int r = 1; r <= n; ++r) {
        RowCells& source = sorted[static_cast<size_t>(r - 1)];
        bool asWritten = source.size() == columns;
        for (size_t c = 0; asWritten && c < columns; ++c) {
            asWritten = !source.cell(c).empty();
        }
        if (!asWritten) {
            builder.clear();
            for (size_t c = 0; c < columns; ++c) {
                const auto text = source.cell(c);
                builder.add(text.empty() ? std::string_view(" ") : text);
            }
            source = builder.build();
        }
        grid.setRow(r, std::move(source));
    }
    RenumberRows(grid);
}
