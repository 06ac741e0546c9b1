// Reads a delimited text file (8-bit, or 16-bit little-endian when it starts with 0xFF) into a
// grid just emptied: one row per line with its number in column 0, one column per field.
#pragma once

#include "files/LoadFeedback.h"
#include "table/GridOperations.h"

#include <string>
#include <string_view>

/// The message shown when the first line holds none of the four separators.
inline constexpr const char* kNoSeparatorMessage = "table csv  ?  , il faut :  ou ;";

/// Reads the file at path into grid (emptied by the caller). Throws JumelixError on a file
/// error, on a text without any line, or when the table would not fit in memory; the grid is
/// then left emptied.
void LoadDelimitedFile(TableGrid& grid, const std::string& path, LoadFeedback& feedback,
                       const TextMeasure& measure);
/// The same, from the bytes of a file already in memory.
void LoadDelimitedBytes(TableGrid& grid, std::string_view fileBytes, LoadFeedback& feedback,
                        const TextMeasure& measure);

/// Bytes the process may still allocate, from the machine's free memory and the address-space
/// limit; used to refuse a table before memory runs out.
[[nodiscard]] unsigned long long AvailableMemoryBytes();
