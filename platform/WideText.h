// SPDX-License-Identifier: GPL-3.0-or-later
// Windows only: file names and console texts are UTF-8 inside the program and UTF-16 at the
// system's edge.
#pragma once

#ifdef _WIN32
#include <string>
#include <string_view>

/// The UTF-16 form of a UTF-8 text (a path); a broken sequence becomes U+FFFD.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view utf8);
/// The UTF-8 form of a UTF-16 text (a path, an argument).
[[nodiscard]] std::string Utf8FromWide(std::wstring_view wide);
#endif
