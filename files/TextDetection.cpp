// SPDX-License-Identifier: GPL-3.0-or-later
// How the reader tells a table file's encoding from its first bytes: a signature, the zero
// bytes of sixteen-bit text, else 8-bit text that may prove to be UTF-8.
#include "files/TextChunks.h"
#include "files/TextDecoding.h"

#include <string>

namespace {

// The first line looked at by the zero-byte test: a header is far shorter.
constexpr size_t kHeadBytes = 16384;

/// Whether a byte above 0x7F stands before the end of the text.
bool anyHighByte(ByteSource& source) {
    bool found = false;
    ForEachChunk(source, 0, [&](const unsigned char* bytes, size_t size, bool) {
        const size_t run = AsciiRun(bytes, size);
        if (run < size) {
            found = bytes[run] != 0;
            return std::string_view::npos;
        }
        return size;
    });
    return found;
}

} // namespace

std::optional<TextEncoding> TextEncodingFromName(std::string_view name) {
    struct Named {
        std::string_view name;
        TextEncoding encoding;
    };
    static constexpr Named kNames[] = {{"auto", TextEncoding::Auto},
                                       {"windows-1252", TextEncoding::Windows1252},
                                       {"utf-8", TextEncoding::Utf8},
                                       {"utf-16le", TextEncoding::Utf16Le},
                                       {"utf-16be", TextEncoding::Utf16Be}};
    for (const Named& named : kNames) {
        if (named.name == name) {
            return named.encoding;
        }
    }
    return std::nullopt;
}

std::optional<TextLayout> LayoutFromSignature(std::string_view head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        return TextLayout{TextEncoding::Utf8, 3};
    }
    if (head.substr(0, 2) == "\xFF\xFE") {
        return TextLayout{TextEncoding::Utf16Le, 2};
    }
    if (head.substr(0, 2) == "\xFE\xFF") {
        return TextLayout{TextEncoding::Utf16Be, 2};
    }
    return std::nullopt;
}

std::optional<TextEncoding> Utf16FromZeroBytes(std::string_view head) {
    const std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    // Two characters at least: a lone byte before a NUL is more likely an 8-bit text cut short.
    if (line.size() < 4) {
        return std::nullopt;
    }
    bool littleEndian = true;
    bool bigEndian = true;
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
        littleEndian = littleEndian && line[i] != '\0' && line[i + 1] == '\0';
        bigEndian = bigEndian && line[i] == '\0' && line[i + 1] != '\0';
    }
    if (littleEndian) {
        return TextEncoding::Utf16Le;
    }
    if (bigEndian) {
        return TextEncoding::Utf16Be;
    }
    return std::nullopt;
}

TextPlan PlanText(ByteSource& source, TextEncoding requested) {
    std::string head(kHeadBytes, '\0');
    head.resize(source.readAt(0, head.data(), head.size()));
    const auto signature = LayoutFromSignature(head);
    switch (requested) {
    case TextEncoding::Windows1252:
        return {{TextEncoding::Windows1252, 0}, false};
    case TextEncoding::Utf8:
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        // A signature of the encoding asked for is dropped, any other bytes are text.
        return {{requested, signature && signature->encoding == requested ? signature->start : 0},
                false};
    case TextEncoding::Auto:
        break;
    }
    if (signature) {
        return {*signature, false};
    }
    if (const auto utf16 = Utf16FromZeroBytes(head)) {
        return {{*utf16, 0}, false};
    }
    // A plain ASCII text reads alike either way: it is taken as it stands.
    if (!anyHighByte(source)) {
        return {{TextEncoding::Windows1252, 0}, false};
    }
    return {{TextEncoding::Utf8, 0}, true};
}
