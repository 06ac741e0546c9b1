// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/SortGridByColumn.h"

#include "table/Cp1252.h"
#include "table/GridOperations.h"
#include "table/StringIds.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

std::unique_ptr<icu::Collator> makeCollator(icu::Collator::ECollationStrength strength) {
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
    collator->setStrength(strength);
    // Signs, the "@" and the line breaks behind each cell must weigh, before digits and letters.
    status = U_ZERO_ERROR;
    collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    return collator;
}

/// The collation sort key of a Windows-1252 text, appended to out.
void appendSortKey(const icu::Collator& collator, std::string_view bytes, std::string& out) {
    const std::u16string text16 = Cp1252ToUtf16(bytes);
    const icu::UnicodeString text(false, text16.data(), static_cast<int32_t>(text16.size()));
    const size_t start = out.size();
    out.resize(start + 64);
    int32_t length = collator.getSortKey(text, reinterpret_cast<uint8_t*>(out.data() + start), 64);
    if (length > 64) {
        out.resize(start + static_cast<size_t>(length));
        length = collator.getSortKey(text, reinterpret_cast<uint8_t*>(out.data() + start), length);
    }
    out.resize(start + static_cast<size_t>(length));
}

// A row number (1 to 10 digits) as a number whose order is the order of its text: each digit is
// one base-11 place, a missing digit 0, so "1" < "10" < "100" < "11" < "2".
constexpr int kNumberDigits = 10;

bool numberTextOrder(std::string_view text, uint64_t& out) {
    if (text.empty() || text.size() > kNumberDigits) {
        return false;
    }
    uint64_t value = 0;
    for (int i = 0; i < kNumberDigits; ++i) {
        uint64_t place = 0;
        if (static_cast<size_t>(i) < text.size()) {
            if (text[static_cast<size_t>(i)] < '0' || text[static_cast<size_t>(i)] > '9') {
                return false;
            }
            place = static_cast<uint64_t>(text[static_cast<size_t>(i)] - '0') + 1;
        }
        value = value * 11 + place;
    }
    out = value;
    return true;
}

/// Rows 1..n in the order of their numbers' text ("1", "10", "100", "11", ..., "2", ...),
/// listed straight from the decimal tree.
std::vector<int> numbersInTextOrder(int n) {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(n));
    int64_t current = 1;
    for (int i = 0; i < n; ++i) {
        rows.push_back(static_cast<int>(current));
        if (current * 10 <= n) {
            current *= 10;
        } else {
            if (current >= n) {
                current /= 10;
            }
            ++current;
            while (current % 10 == 0) {
                current /= 10;
            }
        }
    }
    return rows;
}

/// Copies of texts, end to end in blocks that never move, the last one taken back at will.
class TextCopies {
public:
    std::string_view add(std::string_view text) {
        if (blocks_.empty() || text.size() > capacity_ - used_) {
            capacity_ = std::max(kBlock, text.size());
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
            used_ = 0;
        }
        char* copy = blocks_.back().get() + used_;
        if (!text.empty()) { // an empty text may have no address at all
            std::memcpy(copy, text.data(), text.size());
        }
        used_ += text.size();
        return {copy, text.size()};
    }
    /// Takes back the last copy made.
    void dropLast(std::string_view copy) { used_ -= copy.size(); }

private:
    static constexpr size_t kBlock = size_t{64} << 10;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t capacity_ = 0;
    size_t used_ = 0;
};

/// The rank of each distinct key + "@" in collation order, keys that collate alike sharing
/// theirs; ranks tells how many there are. Case and accents never reach the decision: the
/// numbers differ first.
std::vector<uint32_t> rankOfKeys(const std::vector<std::string_view>& keys, uint32_t& ranks) {
    const auto collator = makeCollator(icu::Collator::PRIMARY);
    std::string sortKeys;
    std::vector<size_t> bounds{0};
    std::string keyAt;
    for (const auto key : keys) {
        keyAt.assign(key);
        keyAt.push_back('@');
        appendSortKey(*collator, keyAt, sortKeys);
        bounds.push_back(sortKeys.size());
    }
    auto sortKeyOf = [&](uint32_t id) {
        return std::string_view(sortKeys).substr(bounds[id], bounds[id + 1] - bounds[id]);
    };
    std::vector<uint32_t> byKey(keys.size());
    std::iota(byKey.begin(), byKey.end(), 0U);
    std::sort(byKey.begin(), byKey.end(),
              [&](uint32_t a, uint32_t b) { return sortKeyOf(a) < sortKeyOf(b); });
    std::vector<uint32_t> rank(keys.size());
    ranks = 0;
    for (size_t i = 0; i < byKey.size(); ++i) {
        if (i == 0 || sortKeyOf(byKey[i]) != sortKeyOf(byKey[i - 1])) {
            ++ranks;
        }
        rank[byKey[i]] = ranks - 1;
    }
    return rank;
}

/// The common case, where the rows' numbers are decimal texts and no key holds "@". Then the
/// composite texts always differ at the first level within key + "@" + number + CR LF, and
/// "key@" followed by the number decides: each distinct key is collated once and ranked, the
/// rows are listed in their numbers' text order, and a counting sort on the ranks, which keeps
/// that order within a rank, gives the order. Returns false when the case does not hold.
bool orderByKeyAndNumber(const TableGrid& grid, int column, std::vector<int>& order) {
    const int n = grid.rowCount() - 1;
    std::vector<uint64_t> numbers(static_cast<size_t>(n));
    StringIds keyIds(1024);
    // Each distinct key is compared and rehashed in a copy of its own, where all of them fit in
    // the processor's cache, not in the row it first appeared in, anywhere in the table.
    TextCopies keyCopies;
    std::vector<uint32_t> keyOfRow(static_cast<size_t>(n));
    bool numberedInOrder = true; // row r holds the number r, as after every renumbering
    char digits[16];
    for (int r = 1; r <= n; ++r) {
        const std::string_view key = grid.cell(column, r);
        const std::string_view number = grid.row(r).cell(0);
        if (key.find('@') != std::string_view::npos ||
            !numberTextOrder(number, numbers[static_cast<size_t>(r - 1)])) {
            return false;
        }
        if (numberedInOrder) {
            const auto end = std::to_chars(digits, digits + sizeof digits, r).ptr;
            numberedInOrder = number == std::string_view(digits, static_cast<size_t>(end - digits));
        }
        const std::string_view copy = keyCopies.add(key);
        const auto [id, added] = keyIds.insert(copy);
        if (!added) {
            keyCopies.dropLast(copy);
        }
        keyOfRow[static_cast<size_t>(r - 1)] = id;
    }
    uint32_t ranks = 0;
    const std::vector<uint32_t> rank = rankOfKeys(keyIds.texts(), ranks);

    std::vector<int> byNumber;
    if (numberedInOrder) {
        byNumber = numbersInTextOrder(n);
    } else {
        byNumber.resize(static_cast<size_t>(n));
        std::iota(byNumber.begin(), byNumber.end(), 1);
        std::sort(byNumber.begin(), byNumber.end(), [&](int a, int b) {
            return numbers[static_cast<size_t>(a - 1)] < numbers[static_cast<size_t>(b - 1)];
        });
    }
    std::vector<uint32_t> start(ranks + 1, 0);
    for (const uint32_t key : keyOfRow) {
        ++start[rank[key] + 1];
    }
    for (uint32_t k = 0; k < ranks; ++k) {
        start[k + 1] += start[k];
    }
    order.resize(static_cast<size_t>(n));
    for (const int r : byNumber) {
        order[start[rank[keyOfRow[static_cast<size_t>(r - 1)]]]++] = r;
    }
    if (!numberedInOrder) {
        for (size_t i = 1; i < order.size(); ++i) {
            const auto a = static_cast<size_t>(order[i - 1] - 1);
            const auto b = static_cast<size_t>(order[i] - 1);
            if (numbers[a] == numbers[b] && rank[keyOfRow[a]] == rank[keyOfRow[b]]) {
                return false; // two rows with the same number: the rest of the row would decide
            }
        }
    }
    return true;
}

/// Any table: the whole composite text of each row, collated.
void orderByCompositeText(const TableGrid& grid, int column, std::vector<int>& order) {
    const int n = grid.rowCount() - 1;
    // Case never decides; accents only when the base letters of both texts agree throughout.
    const auto collator = makeCollator(icu::Collator::SECONDARY);
    std::string sortKeys;
    std::vector<size_t> bounds{0};
    std::string composite;
    for (int r = 1; r <= n; ++r) {
        composite.assign(grid.cell(column, r));
        composite.push_back('@');
        for (int c = 0; c < grid.colCount(); ++c) {
            composite.append(grid.cell(c, r));
            composite.append("\r\n");
        }
        appendSortKey(*collator, composite, sortKeys);
        bounds.push_back(sortKeys.size());
    }
    auto sortKeyOf = [&](int r) {
        const auto i = static_cast<size_t>(r - 1);
        return std::string_view(sortKeys).substr(bounds[i], bounds[i + 1] - bounds[i]);
    };
    order.resize(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return sortKeyOf(a) < sortKeyOf(b); });
}

} // namespace

std::vector<int> SortOrderOfRows(const TableGrid& grid, int column) {
    std::vector<int> order;
    if (grid.rowCount() >= 2 && !orderByKeyAndNumber(grid, column, order)) {
        orderByCompositeText(grid, column, order);
    }
    return order;
}

void SortGridByColumn(TableGrid& grid, int column, TableGrid::FormerRows formerRows) {
    const int n = grid.rowCount() - 1;
    if (n < 1) {
        return;
    }
    // Rows go back through their text form: every empty cell of the extent takes its sorted text,
    // the row loses whatever it held beyond the last column, and column 0 takes the row's new
    // number.
    const auto columns = static_cast<size_t>(grid.colCount());
    char digits[16];
    grid.rewriteRowsInOrder(
        SortOrderOfRows(grid, column),
        [&](int r, const RowCells& source, RowBuilder& builder) {
            const auto end = std::to_chars(digits, digits + sizeof digits, r).ptr;
            builder.add({digits, static_cast<size_t>(end - digits)});
            // Most rows have no empty cell: then they are copied whole.
            size_t c = 1;
            while (c < columns) {
                size_t filled = c;
                while (filled < columns && !source.cell(filled).empty()) {
                    ++filled;
                }
                builder.addCells(source, c, filled);
                if (filled < columns) {
                    builder.add(SortedCellText(source.cell(filled)));
                    ++filled;
                }
                c = filled;
            }
        },
        formerRows);
}
