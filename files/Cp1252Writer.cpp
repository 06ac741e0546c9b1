// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Cp1252Writer.h"

#include "files/LineCutter.h"

// The byte before is offered only when it was a character's own, so an accent never lands on a
// best fit's last letter or on a letter already composed.
void Cp1252Writer::character(char32_t c) {
    const std::optional<unsigned char> previous =
        lastOwn_ && !out_.empty() ? std::optional<unsigned char>(out_.back()) : std::nullopt;
    const CharForm form = FormOf(c, previous, fits_);
    switch (form.kind) {
    case CharForm::Kind::Own:
        out_.push_back(static_cast<char>(form.byte));
        lastOwn_ = true;
        return;
    case CharForm::Kind::Composed:
        // Overwrites the last byte in place; handOn keeps that byte back, so it is still in out_
        // here.
        out_.back() = static_cast<char>(form.byte);
        lastOwn_ = false; // one accent per letter
        return;
    case CharForm::Kind::Replaced:
        replacedBy(form.fit);
        return;
    }
}

void Cp1252Writer::endAtTerminator(bool textAfter) {
    report_.endedEarly = true;
    report_.textAfterEnd = textAfter;
    report_.endLine = linesSoFar();
}

void Cp1252Writer::replacedBy(std::string_view fit) {
    // Only the first replacement records its line; later ones just add to the count.
    if (report_.replaced == 0) {
        report_.firstReplacedLine = linesSoFar();
    }
    ++report_.replaced;
    out_.append(fit);
    lastOwn_ = false;
}

void Cp1252Writer::handFirst(size_t count) {
    // Counted and handed before the erase, since the view points into out_.
    const std::string_view piece(out_.data(), count);
    if (countBreaks_) {
        breaksHanded_ += CountLineBreaks(piece, handedEndsWithCr_);
    }
    sink_(piece);
    out_.erase(0, count);
}

unsigned long long Cp1252Writer::linesSoFar() const {
    // Counted on a copy, so this const query leaves the handed state untouched.
    bool afterCr = handedEndsWithCr_;
    return breaksHanded_ + CountLineBreaks(out_, afterCr);
}
