// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's encoding detection and decoding in their plain, whole-text forms, for tests and
// fuzz targets: the layout a file ends up read in, and its whole Windows-1252 text at once.
#pragma once

#include "files/TextDecoding.h"

#include <string>

/// The layout of the file: the requested encoding, or with Auto the one its bytes show, a
/// guessed UTF-8 judged on the whole text; 8-bit when nothing else fits.
[[nodiscard]] TextLayout DetectTextLayout(ByteSource& source, TextEncoding requested);

/// The whole Windows-1252 text of a UTF-8 or UTF-16 input from the layout's start, up to the
/// end of the text, with what decoding changed.
[[nodiscard]] std::string DecodeToCp1252(ByteSource& source, const TextLayout& layout,
                                         DecodeReport& report);
