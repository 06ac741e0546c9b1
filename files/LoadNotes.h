// What a load changed in the text it read, told to the user once per load: characters
// replaced, lines cut at 4,096 bytes, text left behind a NUL.
#pragma once

#include <string>

struct LoadNotes {
    unsigned long long replaced = 0;
    unsigned long long firstReplacedLine = 0; // lines counted from 0
    unsigned long long cutLines = 0;
    unsigned long long firstCutLine = 0;
    bool textAfterEnd = false;
    unsigned long long endLine = 0;
};

/// The message (UTF-8, French) telling what was changed and where first; empty when nothing was.
[[nodiscard]] std::string DescribeLoadNotes(const LoadNotes& notes);
