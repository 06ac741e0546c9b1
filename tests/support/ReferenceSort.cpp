// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ReferenceSort.h"

#include "table/Cp1252.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

// The composite of each row is collated whole, so the order never depends on how a key ties are
// broken by the quick ways; it only needs the collator and the row cells.
std::vector<int> SortOrderOfRowsByWholeText(const TableGrid& grid, int column) {
    icu::Locale locale = icu::Locale::getDefault();
    // Only the variant POSIX or the names "c" and "C" switch to the root collator; any other
    // default locale keeps its own.
    if (std::strcmp(locale.getVariant(), "POSIX") == 0 || std::strcmp(locale.getName(), "c") == 0 ||
        std::strcmp(locale.getName(), "C") == 0) {
        locale = icu::Locale::getRoot();
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    // At secondary strength letters and accents count but case does not, so "Paul" and "PAUL"
    // compare equal and keep their row order.
    collator->setStrength(icu::Collator::SECONDARY);
    // Non-ignorable: spaces, punctuation, the '@' and CR LF weigh as ordinary characters instead
    // of being skipped.
    collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);

    const int n = grid.rowCount() - 1;
    // Slot 0 stays empty so composites are indexed by row number; a grid with no rows clamps n to
    // 0 and gives one slot and an empty order.
    std::vector<icu::UnicodeString> composites(static_cast<size_t>(std::max(n, 0)) + 1);
    for (int r = 1; r <= n; ++r) {
        // For key "Durand" and cells "1", "Durand" the composite is "Durand@1\r\nDurand\r\n".
        std::string composite(grid.cell(column, r));
        composite.push_back('@');
        for (int c = 0; c < grid.colCount(); ++c) {
            composite.append(grid.cell(c, r));
            composite.append("\r\n");
        }
        // Cells hold Windows-1252 bytes; ICU takes UTF-16.
        const std::u16string text = Cp1252ToUtf16(composite);
        composites[static_cast<size_t>(r)] =
            icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
    }
    std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
    std::iota(order.begin(), order.end(), 1);
    // The stable sort keeps rows whose composites tie in their original order; the comparison
    // status is not looked at.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        UErrorCode compared = U_ZERO_ERROR;
        return collator->compare(composites[static_cast<size_t>(a)],
                                 composites[static_cast<size_t>(b)], compared) == UCOL_LESS;
    });
    return order;
}
