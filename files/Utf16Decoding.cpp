// SPDX-License-Identifier: GPL-3.0-or-later
// Sixteen-bit text into the table's Windows-1252 text: code units read in the file's byte
// order, surrogate pairs joined even across chunks, the text ending at a code unit 0 or 0x1A.
#include "files/Cp1252Writer.h"
#include "files/TextChunks.h"

#include <unicode/utf16.h>

void DecodeUtf16(ByteSource& source, unsigned long long start, bool bigEndian,
                 Cp1252Writer& writer) {
    unsigned long long consumed = start;
    ForEachChunk(source, start, [&](const unsigned char* bytes, size_t size, bool atEnd) {
        auto unitAt = [&](size_t i) -> char16_t {
            return bigEndian ? static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1])
                             : static_cast<char16_t>(bytes[i + 1] << 8 | bytes[i]);
        };
        size_t i = 0;
        while (i + 2 <= size) {
            const char16_t unit = unitAt(i);
            if (unit == 0 || unit == 0x1A) {
                writer.endAtTerminator(AnyTextFrom(source, consumed + i + 2));
                return std::string_view::npos;
            }
            if (unit < 0x80) {
                writer.ascii(static_cast<char>(unit));
                i += 2;
                continue;
            }
            if (U16_IS_LEAD(unit)) {
                if (i + 4 > size && !atEnd) {
                    break; // its pair is in the next chunk
                }
                if (i + 4 <= size && U16_IS_TRAIL(unitAt(i + 2))) {
                    writer.character(
                        static_cast<char32_t>(U16_GET_SUPPLEMENTARY(unit, unitAt(i + 2))));
                    i += 4;
                    continue;
                }
                writer.broken();
            } else if (U16_IS_TRAIL(unit)) {
                writer.broken();
            } else {
                writer.character(unit);
            }
            i += 2;
        }
        if (atEnd && i < size) {
            writer.dropped(); // the odd last byte
            i = size;
        }
        consumed += i;
        writer.handOn();
        return i;
    });
}
