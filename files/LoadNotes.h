// SPDX-License-Identifier: GPL-3.0-or-later
// What a load changed in the text it read, told to the user once per load: characters
// replaced, lines cut at 4,096 bytes, text left behind a NUL; and a text read as Windows-1252
// although most of it was UTF-8, whose accents then show as two or three odd signs each.
#pragma once

#include <string>

struct LoadNotes {
    unsigned long long replaced = 0;
    unsigned long long firstReplacedLine = 0; // lines counted from 0
    unsigned long long cutLines = 0;
    unsigned long long firstCutLine = 0;
    bool textAfterEnd = false;
    unsigned long long endLine = 0;
    bool mostlyUtf8ReadAsCp1252 = false;
    unsigned long long firstBrokenUtf8Line = 0; // where the first broken UTF-8 sequence stood
};

/// The message (UTF-8, French) telling what was changed and where first, after the encoding
/// when it may be the wrong one; empty when there is nothing to tell.
[[nodiscard]] std::string DescribeLoadNotes(const LoadNotes& notes);
