// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ReferenceDecoding.h"

#include "files/LineCutter.h"

TextLayout DetectTextLayout(ByteSource& source, TextEncoding requested) {
    const TextPlan plan = PlanText(source, requested);
    // Only a guessed UTF-8 needs the whole text checked; a requested or detected encoding stands
    // as planned.
    if (!plan.utf8Guessed) {
        return plan.layout;
    }
    TextOutline outline;
    DecodeReport report;
    // The guess holds only if the whole text outlines as UTF-8; otherwise the bytes are read as
    // Windows-1252.
    if (OutlineUtf8(source, plan, LineCutter::kTableLineBytes, outline, report)) {
        return plan.layout;
    }
    return {TextEncoding::Windows1252, 0};
}

std::string DecodeToCp1252(ByteSource& source, const TextLayout& layout, DecodeReport& report) {
    std::string text;
    // Cleared first, so the report holds only what this decoding changed.
    report = DecodeReport{};
    DecodeInPieces(source, TextPlan{layout, false}, &report,
                   [&](std::string_view piece) { text += piece; });
    return text;
}
