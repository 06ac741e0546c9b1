// SPDX-License-Identifier: GPL-3.0-or-later
// The encoding of a table's text when it leaves Jumelix through the command line: the table's
// own Windows-1252 bytes, or UTF-8 with or without its signature.
#pragma once

#include "files/SafeSave.h"

#include <optional>
#include <string>
#include <string_view>

enum class OutputEncoding { Windows1252, Utf8, Utf8WithSignature };

/// The encoding named on the command line ("windows-1252", "utf-8", "utf-8-bom"); none for
/// another name.
[[nodiscard]] std::optional<OutputEncoding> OutputEncodingFromName(std::string_view name);

/// A sink that passes the Windows-1252 bytes written to it on to another sink in the encoding,
/// piece by piece, the signature (when asked for) ahead of the first piece. Nothing written,
/// nothing passed on: an empty save stays empty.
class EncodingSink final : public ByteSink {
public:
    EncodingSink(ByteSink& next, OutputEncoding encoding) : next_(next), encoding_(encoding) {}
    void write(std::string_view bytes) override;

private:
    ByteSink& next_;
    OutputEncoding encoding_;
    bool started_ = false;
};
