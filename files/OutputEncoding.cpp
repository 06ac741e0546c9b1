// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/OutputEncoding.h"

#include "table/Cp1252.h"

namespace {

constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";

} // namespace

// Names match exactly, case included: "UTF-8" gives none.
std::optional<OutputEncoding> OutputEncodingFromName(std::string_view name) {
    if (name == "windows-1252") {
        return OutputEncoding::Windows1252;
    }
    if (name == "utf-8") {
        return OutputEncoding::Utf8;
    }
    if (name == "utf-8-bom") {
        return OutputEncoding::Utf8WithSignature;
    }
    return std::nullopt;
}

void EncodingSink::write(std::string_view bytes) {
    // An empty piece returns first, so the signature goes out only ahead of the first nonempty
    // piece.
    if (bytes.empty()) {
        return;
    }
    // Windows-1252 is the table's own encoding, so its bytes pass on unconverted and no signature
    // is ever written.
    if (encoding_ == OutputEncoding::Windows1252) {
        next_.write(bytes);
        return;
    }
    if (!started_ && encoding_ == OutputEncoding::Utf8WithSignature) {
        next_.write(kUtf8Signature);
    }
    started_ = true;
    // Windows-1252 has one byte a character, so any piece converts on its own.
    next_.write(Cp1252ToUtf8(bytes));
}
