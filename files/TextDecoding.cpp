// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/TextDecoding.h"

#include "files/Cp1252Writer.h"
#include "files/LineCutter.h"
#include "files/TextChunks.h"

#include <algorithm>
#include <vector>

bool DecodeInPieces(ByteSource& source, const TextPlan& plan, DecodeReport* report,
                    const TextPieceSink& onText) {
    // A piece is handed on after each chunk of input; the last one's bytes stay in out.
    std::string out;
    // One buffer for every piece, no larger than the text needs.
    const unsigned long long textBytes =
        source.size() > plan.layout.start ? source.size() - plan.layout.start : 0;
    out.reserve(static_cast<size_t>(std::min<unsigned long long>(textBytes, kDecodeChunkBytes)) +
                16);
    DecodeReport dropped;
    DecodeReport& told = report != nullptr ? *report : dropped;
    if (plan.layout.encoding == TextEncoding::Utf8 && plan.utf8Guessed) {
        TextOutline outline;
        if (!OutlineUtf8(source, plan, LineCutter::kTableLineBytes, outline, told)) {
            return false;
        }
        told = DecodeReport{};
    }
    Cp1252Writer writer(out, told, onText, report != nullptr);
    if (plan.layout.encoding == TextEncoding::Utf8) {
        DecodeUtf8(source, plan.layout.start, writer);
    } else {
        DecodeUtf16(source, plan.layout.start, plan.layout.encoding == TextEncoding::Utf16Be,
                    writer);
    }
    writer.finish();
    return true;
}

bool AnyTextFrom(ByteSource& source, unsigned long long offset) {
    // A sparse file's holes are zeros: passed over without reading them.
    std::vector<unsigned char> buffer(kDecodeChunkBytes);
    for (;;) {
        offset = source.dataFrom(offset);
        const size_t got =
            source.readAt(offset, reinterpret_cast<char*>(buffer.data()), buffer.size());
        if (got == 0) {
            return false;
        }
        if (std::any_of(buffer.data(), buffer.data() + got,
                        [](unsigned char b) { return b != 0; })) {
            return true;
        }
        offset += got;
    }
}
