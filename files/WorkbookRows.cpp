// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/WorkbookRows.h"

#include "files/LineCutter.h"
#include "platform/JumelixError.h"

#include <algorithm>
#include <charconv>

namespace {

// The memory is asked again each time the kept text has grown by this much: often enough to
// refuse a table before it fills the machine, rarely enough to cost nothing.
constexpr unsigned long long kMemoryCheckBytes = 8ULL << 20;

/// Decodes one UTF-8 character at the start of text (valid UTF-8: expat and FreeXL give no
/// other); returns it and its length, or U+FFFD over one byte for a broken sequence.
std::pair<char32_t, size_t> nextCharacter(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || length > text.size()) {
        return {U'\uFFFD', 1};
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return {U'\uFFFD', 1};
        }
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length};
}

} // namespace

WorkbookRows::WorkbookRows(TableGrid& grid, LoadFeedback& feedback)
    : grid_(grid), feedback_(feedback) {
    feedback_.progressShow();
    checkMemory();
}

void WorkbookRows::expectRows(unsigned long long rows) {
    if (rows > 0) {
        feedback_.progressMaximum(
            static_cast<int>(std::min<unsigned long long>(rows, kLastSheetRow) - 1));
    }
}

void WorkbookRows::cell(unsigned long long column, std::string_view utf8) {
    if (utf8.empty()) {
        return;
    }
    plainCell(column, {});
    bool changed = false;
    const size_t start = line_.size();
    appendUtf8(utf8);
    for (size_t i = start; i < line_.size(); ++i) {
        char& byte = line_[i];
        if (byte == ';') {
            byte = ',';
            changed = true;
        } else if (byte == '\r' || byte == '\n') {
            // CR LF is one break, one blank.
            const bool crlf = byte == '\r' && i + 1 < line_.size() && line_[i + 1] == '\n';
            byte = ' ';
            if (crlf) {
                line_.erase(i + 1, 1);
            }
            changed = true;
        }
    }
    if (changed) {
        if (changedCells_ == 0) {
            firstChangedLine_ = rowsLaid_ + pendingEmpty_;
        }
        ++changedCells_;
    }
}

void WorkbookRows::plainCell(unsigned long long column, std::string_view text) {
    if (column < 1 || column > kLastSheetColumn) {
        throw JumelixError("r\u00e9f\u00e9rence de cellule au-del\u00e0 de la derni\u00e8re "
                           "colonne (" +
                           std::to_string(kLastSheetColumn) + ")");
    }
    if (column <= lineColumn_) {
        // A second text for a column already written: the sheet's order is broken.
        throw JumelixError("cellules dans le d\u00e9sordre dans la ligne " +
                           std::to_string(lastRow_ + 1));
    }
    if (lineColumn_ == 0) {
        lineColumn_ = 1;
    }
    line_.append(column - lineColumn_, ';');
    lineColumn_ = column;
    line_.append(text);
}

void WorkbookRows::appendUtf8(std::string_view utf8) {
    std::optional<unsigned char> previous;
    while (!utf8.empty()) {
        const auto lead = static_cast<unsigned char>(utf8[0]);
        if (lead < 0x80) {
            line_.push_back(static_cast<char>(lead));
            previous = lead;
            utf8.remove_prefix(1);
            continue;
        }
        const auto [c, length] = nextCharacter(utf8);
        utf8.remove_prefix(length);
        const CharForm form = FormOf(c, previous, fits_);
        switch (form.kind) {
        case CharForm::Kind::Own:
            line_.push_back(static_cast<char>(form.byte));
            previous = form.byte;
            break;
        case CharForm::Kind::Composed:
            line_.back() = static_cast<char>(form.byte);
            previous = form.byte;
            break;
        case CharForm::Kind::Replaced:
            if (notes_.replaced == 0) {
                notes_.firstReplacedLine = rowsLaid_ + pendingEmpty_;
            }
            ++notes_.replaced;
            line_.append(form.fit);
            previous.reset();
            break;
        }
    }
}

void WorkbookRows::endRow(unsigned long long row) {
    if (row <= lastRow_ || row > kLastSheetRow) {
        throw JumelixError("ligne " + std::to_string(row) + " hors de sa place dans la feuille");
    }
    pendingEmpty_ += row - lastRow_ - 1;
    lastRow_ = row;
    if (lineColumn_ == 0 || line_.find_first_not_of(';') == std::string::npos) {
        ++pendingEmpty_;
        line_.clear();
        lineColumn_ = 0;
        return;
    }
    while (pendingEmpty_ > 0) {
        layOut({});
        --pendingEmpty_;
    }
    // A row ending with empty cells gives no empty last field, as a delimited line does not.
    while (!line_.empty() && line_.back() == ';') {
        line_.pop_back();
    }
    layOut(line_);
    line_.clear();
    lineColumn_ = 0;
}

void WorkbookRows::layOut(std::string_view line) {
    if (rowsLaid_ >= static_cast<unsigned long long>(INT32_MAX - 1)) {
        throw JumelixError::tooLarge();
    }
    if (line.size() > LineCutter::kTableLineBytes) {
        if (notes_.cutLines == 0) {
            notes_.firstCutLine = rowsLaid_;
        }
        ++notes_.cutLines;
        line = line.substr(0, LineCutter::kTableLineBytes);
    }
    const int index = static_cast<int>(rowsLaid_);
    feedback_.progressPosition(index);
    if ((rowsLaid_ & 0xFFF) == 0) {
        feedback_.keepGoing();
    }
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, index).ptr;
    const std::string_view numberText(number, static_cast<size_t>(end - number));
    size_t separators = 0;
    if (index == 0) {
        grid_.setLine(0, numberText, line, ';', separators);
    } else {
        grid_.appendLine(numberText, line, ';', separators);
    }
    widest_ = std::max<unsigned long long>(widest_, separators);
    ++rowsLaid_;
    ++shape_.lines;
    shape_.keptBytes += line.size();
    shape_.separatorBytes += separators;
    if (shape_.keptBytes >= checkedAtBytes_ + kMemoryCheckBytes) {
        checkMemory();
    }
}

void WorkbookRows::checkMemory() {
    checkedAtBytes_ = shape_.keptBytes;
    // What is laid is already taken: the room left must hold the next stretch of text, its rows
    // as dense as those so far (a row per 32 bytes before the first is known).
    const unsigned long long lines = shape_.keptBytes == 0
                                         ? kMemoryCheckBytes / 32
                                         : shape_.lines * kMemoryCheckBytes / shape_.keptBytes + 1;
    const TextShape next{lines, kMemoryCheckBytes, kMemoryCheckBytes / 8};
    if (EstimateTableBytes(next) > AvailableMemoryBytes()) {
        throw JumelixError::tooLarge();
    }
}

void WorkbookRows::finish() {
    if (rowsLaid_ == 0) {
        throw JumelixError::noLine();
    }
    // Unlike a text without separators, a sheet of one column shows it.
    grid_.setColCount(static_cast<int>(widest_) + 2);
    feedback_.textSurveyed();
    if (const std::string told = DescribeLoadNotes(notes_); !told.empty()) {
        feedback_.showMessage(told);
    }
    if (changedCells_ > 0) {
        feedback_.showMessage(
            std::to_string(changedCells_) +
            (changedCells_ == 1 ? " cellule modifi\u00e9e" : " cellules modifi\u00e9es") +
            " (\u00ab ; \u00bb devenu \u00ab , \u00bb, retour \u00e0 la ligne devenu espace ; "
            "premi\u00e8re : ligne " +
            std::to_string(firstChangedLine_ + 1) + ").");
    }
}
