// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/SuggestProfiles.h"

#include "merge/DateReading.h"
#include "merge/NameFolding.h"
#include "table/DistinctRows.h"
#include "table/LargePages.h"

namespace suggest {

namespace {

// Folded fields longer than this are cut: no name is that long, and the comparison of any pair
// stays bounded whatever a cell holds.
constexpr size_t kLongestField = 200;

void appendWithoutBlanks(std::string_view folded, std::string& out) {
    for (const char c : folded) {
        if (c != ' ') {
            out.push_back(c);
        }
    }
}

} // namespace

std::string withoutBlanks(std::string_view folded) {
    std::string out;
    out.reserve(folded.size());
    appendWithoutBlanks(folded, out);
    return out;
}

std::vector<UsedSlot> usedSlots(const TableGrid& unmerged1, const SuggestRequest& request) {
    std::vector<UsedSlot> slots;
    for (const SlotInUse& used : UsedSlots(request.table1Fields, request.table2Fields)) {
        UsedSlot slot{used.column1, used.column2, false, false};
        const std::string header = withoutBlanks(FoldedWords(unmerged1.cell(slot.column1, 0)));
        slot.firstName = header.find("prenom") != std::string::npos;
        slot.surname = !slot.firstName && header.find("nom") != std::string::npos;
        slots.push_back(slot);
    }
    return slots;
}

Side::Side(const TableGrid& grid, const std::vector<UsedSlot>& slots, bool side1)
    : slotCount_(slots.size()) {
    std::vector<int> columns(slotCount_);
    for (size_t k = 0; k < slotCount_; ++k) {
        columns[k] = side1 ? slots[k].column1 : slots[k].column2;
    }
    const DistinctRows distinct(grid, columns);
    const std::vector<int>& firstRows = distinct.firstRows();
    reserveFor(grid, columns, firstRows);
    // Only the first row of each profile is folded.
    for (const int r : firstRows) {
        for (size_t k = 0; k < slotCount_; ++k) {
            addField(grid.cell(columns[k], r));
        }
    }
    groupRowsByProfile(distinct.ofRow(), firstRows.size());
}

void Side::reserveFor(const TableGrid& grid, const std::vector<int>& columns,
                      const std::vector<int>& firstRows) {
    // Reserved to the most the rows can need, so that no buffer is copied as it grows: a
    // field's four forms take at most four times its folded letters, which fold to at most
    // two letters a byte (oe, ss) and are cut past kLongestField. In large pages: megabytes
    // mapped in few faults rather than one per small page.
    size_t textBound = 0;
    for (const int r : firstRows) {
        for (size_t k = 0; k < slotCount_; ++k) {
            textBound += 4 * std::min(2 * grid.cell(columns[k], r).size(), kLongestField);
        }
    }
    ReserveOnLargePages(text_, textBound);
    ReserveOnLargePages(fields_, firstRows.size() * slotCount_);
    ReserveOnLargePages(words_, firstRows.size() * slotCount_ * 2);
}

void Side::groupRowsByProfile(const std::vector<uint32_t>& profileOfRow, size_t profiles) {
    rowsFrom_.assign(profiles + 1, 0);
    for (const uint32_t p : profileOfRow) {
        ++rowsFrom_[p + 1];
    }
    for (size_t p = 0; p < profiles; ++p) {
        rowsFrom_[p + 1] += rowsFrom_[p];
    }
    rows_.resize(profileOfRow.size());
    std::vector<uint32_t> filled(rowsFrom_.begin(), rowsFrom_.end() - 1);
    for (size_t r = 0; r < profileOfRow.size(); ++r) {
        rows_[filled[profileOfRow[r]]++] = static_cast<int>(r + 1);
    }
}

void Side::addField(std::string_view cell) {
    // Folded once into a buffer kept from field to field: no allocation per row.
    folded_.clear();
    AppendFoldedWords(cell, folded_);
    if (folded_.size() > kLongestField) {
        folded_.resize(kLongestField);
    }
    const std::string_view folded = folded_;
    FieldRef field;
    field.at = static_cast<uint32_t>(text_.size());
    field.date = ReadDate(cell).value_or(0);
    field.firstWord = static_cast<uint32_t>(words_.size());
    text_ += folded;
    field.foldedLength = static_cast<uint16_t>(folded.size());
    joined_.clear();
    appendWithoutBlanks(folded, joined_);
    // Without blanks, the joined form is the folded one.
    if (joined_.size() == folded.size()) {
        field.sameForms |= FieldRef::kJoinedIsFolded;
    } else {
        text_ += joined_;
    }
    field.joinedLength = static_cast<uint16_t>(joined_.size());
    const size_t beforeSqueezed = text_.size();
    field.squeezedLength = static_cast<uint16_t>(AppendWithoutDoubledLetters(joined_, text_));
    // Without a doubled letter, nothing was squeezed out.
    if (field.squeezedLength == joined_.size()) {
        text_.resize(beforeSqueezed);
        field.sameForms |= FieldRef::kSqueezedIsJoined;
    }
    addWords(field, folded);
    fields_.push_back(field);
}

void Side::addWords(FieldRef& field, std::string_view folded) {
    // Words split at the blanks; the last one holds the rest of a field of many words. A word
    // without a doubled letter is its own plain form, not written again.
    size_t start = 0;
    while (start < folded.size() && field.wordCount < kMaxWords) {
        size_t end = folded.find(' ', start);
        if (end == std::string_view::npos || field.wordCount == kMaxWords - 1) {
            end = folded.size();
        }
        auto plainAt = static_cast<uint32_t>(text_.size());
        const size_t plainLength =
            AppendWithoutDoubledLetters(folded.substr(start, end - start), text_);
        if (plainLength == end - start) {
            text_.resize(plainAt);
            plainAt = static_cast<uint32_t>(field.at + start);
        }
        words_.push_back({static_cast<uint32_t>(field.at + start), plainAt,
                          static_cast<uint16_t>(end - start), static_cast<uint16_t>(plainLength)});
        ++field.wordCount;
        start = end + 1;
    }
}

} // namespace suggest
