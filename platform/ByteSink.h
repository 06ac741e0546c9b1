// SPDX-License-Identifier: GPL-3.0-or-later
// What a save writes into, piece by piece, and the content that fills it.
#pragma once

#include <functional>
#include <string_view>

/// Where the bytes of a save go, piece by piece. A conversion (another character set) can sit
/// in front of a sink as a sink of its own that passes its converted bytes on.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    /// Takes the next piece; throws JumelixError when it cannot be written.
    virtual void write(std::string_view bytes) = 0;
};

/// Produces the whole content of a save into the sink it is handed.
using SaveContent = std::function<void(ByteSink&)>;
