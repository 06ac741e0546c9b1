// SPDX-License-Identifier: GPL-3.0-or-later
// The unmerged rows as the suggestions read them: each table's compared fields folded once into
// profiles (rows identical on those fields share one), each field kept in the forms the scoring
// and the key index compare.
#pragma once

#include "merge/SuggestPairs.h"
#include "table/PartsOnThreads.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace suggest {

/// Words of a field that are told apart; the last one holds the rest of a field of more.
inline constexpr int kMaxWords = 8;

/// A slot compared on both tables, and what its table-1 header says it holds.
struct UsedSlot {
    int column1 = 0;
    int column2 = 0;
    bool firstName = false; // the table-1 header reads "Prénom"
    bool surname = false;   // it reads "Nom" (and not "Prénom")
};

/// The slots of a request whose two columns are both given, in slot order.
[[nodiscard]] std::vector<UsedSlot> usedSlots(const TableGrid& unmerged1,
                                              const SuggestRequest& request);

/// A folded text with its blanks left out.
[[nodiscard]] std::string withoutBlanks(std::string_view folded);

/// One word of a field: its letters, and the same with doubled letters written once.
struct WordRef {
    uint32_t at = 0;
    uint32_t plainAt = 0;
    uint16_t length = 0;
    uint16_t plainLength = 0;
};

/// One compared field of a profile: its folded words (one space between them), the same joined
/// without the spaces, and joined with doubled letters written once, one after the other in the
/// side's text, a form the same as the one before it not written again (most names are one word
/// without a doubled letter); then its words.
struct FieldRef {
    static constexpr uint8_t kJoinedIsFolded = 1;
    static constexpr uint8_t kSqueezedIsJoined = 2;
    uint32_t at = 0;
    uint32_t firstWord = 0;
    uint16_t foldedLength = 0;
    uint16_t joinedLength = 0;
    uint16_t squeezedLength = 0;
    uint8_t wordCount = 0;
    uint8_t sameForms = 0; // kJoinedIsFolded, kSqueezedIsJoined
    int date = 0;          // the calendar day it names, 0 when it names none
};

/// A field of a profile as the scoring reads it.
struct FieldView {
    std::string_view folded;
    std::string_view joined;
    std::string_view squeezed;
    const char* text = nullptr;
    const WordRef* words = nullptr;
    int wordCount = 0;
    int date = 0;

    [[nodiscard]] std::string_view word(int i) const {
        return {text + words[i].at, words[i].length};
    }
    [[nodiscard]] std::string_view plain(int i) const {
        return {text + words[i].plainAt, words[i].plainLength};
    }
};

/// The rows of one unmerged table folded once. Rows whose compared fields are identical byte for
/// byte score alike: they share one profile, scored once.
class Side {
public:
    /// `side1` chooses the table-1 columns of the slots, else the table-2 ones.
    Side(const TableGrid& grid, const std::vector<UsedSlot>& slots, bool side1);

    [[nodiscard]] size_t profileCount() const { return rowsFrom_.size() - 1; }
    [[nodiscard]] size_t slotCount() const { return slotCount_; }
    /// The data rows of the table, rows 1 to rowCount().
    [[nodiscard]] size_t rowCount() const { return rows_.size(); }
    /// The rows sharing a profile, ascending.
    [[nodiscard]] std::span<const int> rows(uint32_t profile) const {
        return std::span<const int>(rows_).subspan(rowsFrom_[profile],
                                                   rowsFrom_[profile + 1] - rowsFrom_[profile]);
    }
    /// Fetches the fields of a profile ahead of their use.
    void prefetch(uint32_t profile) const { __builtin_prefetch(&fields_[profile * slotCount_]); }
    /// Fetches the letters and words of a profile's fields, once the fields are at hand.
    void prefetchText(uint32_t profile) const {
        for (size_t k = 0; k < slotCount_; ++k) {
            const FieldRef& f = fields_[profile * slotCount_ + k];
            __builtin_prefetch(text_.data() + f.at);
            __builtin_prefetch(words_.data() + f.firstWord);
        }
    }
    [[nodiscard]] FieldView field(uint32_t profile, size_t k) const {
        const FieldRef& f = fields_[profile * slotCount_ + k];
        const char* base = text_.data();
        size_t next = f.at + f.foldedLength;
        size_t joinedAt = f.at;
        if ((f.sameForms & FieldRef::kJoinedIsFolded) == 0) {
            joinedAt = next;
            next += f.joinedLength;
        }
        const size_t squeezedAt =
            (f.sameForms & FieldRef::kSqueezedIsJoined) != 0 ? joinedAt : next;
        return {{base + f.at, f.foldedLength},
                {base + joinedAt, f.joinedLength},
                {base + squeezedAt, f.squeezedLength},
                base,
                words_.data() + f.firstWord,
                f.wordCount,
                f.date};
    }

private:
    void reserveFor(const TableGrid& grid, const std::vector<int>& columns,
                    const std::vector<int>& firstRows);
    void groupRowsByProfile(const std::vector<uint32_t>& profileOfRow, size_t profiles);
    void addField(std::string_view cell);
    void addWords(FieldRef& field, std::string_view folded);

    size_t slotCount_ = 0;
    std::string folded_; // scratch buffers of addField
    std::string joined_;
    std::string text_;
    std::vector<WordRef> words_;
    std::vector<FieldRef> fields_;   // slotCount_ per profile
    std::vector<uint32_t> rowsFrom_; // profile p's rows: rows_[rowsFrom_[p], rowsFrom_[p + 1])
    std::vector<int> rows_;
};

/// Runs work(part, from, to) over [0, count) cut into `threads` consecutive parts, each on a
/// thread of its own but the first; where no thread can be started, the parts run one after the
/// other. Each part writes only its own results, so the outcome does not depend on the thread
/// count.
template <typename Work> void inParts(size_t count, int threads, const Work& work) {
    const size_t parts = std::clamp<size_t>(static_cast<size_t>(std::max(threads, 1)), 1,
                                            std::max<size_t>(count, 1));
    RunPartsOnThreads(
        parts, [&](size_t part) { work(part, count * part / parts, count * (part + 1) / parts); });
}

} // namespace suggest
