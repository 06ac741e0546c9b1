// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a delimited text file into a grid just emptied: one row per line with its number in
// column 0, one column per field. Windows-1252 text is taken byte for byte; UTF-8 and UTF-16
// are decoded into Windows-1252 first.
#pragma once

#include "files/LoadFeedback.h"
#include "files/TextDecoding.h"
#include "platform/OpenFile.h"
#include "table/GridOperations.h"

#include <functional>
#include <string>
#include <string_view>

/// The message shown when the first line holds none of the four separators.
inline constexpr const char* kNoSeparatorMessage = "table csv  ?  , il faut :  ou ;";

/// A table file open for reading, opened once for all that a load does with it. The open does not
/// wait for a named pipe's writer: it is waited for as a stream, where an interruption or a cancel
/// can end the wait.
class OpenTableFile {
public:
    /// Throws JumelixError as a load names the failure: the open's error with the path, the
    /// status's error, or a folder's.
    explicit OpenTableFile(const std::string& path) : file_(OpenForReading(path)) {}
    [[nodiscard]] int fd() const { return file_.fd.get(); }
    [[nodiscard]] FileKind kind() const { return file_.kind; }
    /// A regular file's size in bytes.
    [[nodiscard]] unsigned long long size() const { return file_.size; }

private:
    FileForReading file_;
};

/// Reads the file at path into grid (emptied by the caller), in the encoding given or, with
/// Auto, the one its bytes show. Throws JumelixError on a file error, on a text without any
/// line, or when the table would not fit in memory; the grid is then left emptied. What the
/// read changed in the text (characters replaced, lines cut) is told once through feedback.
void LoadDelimitedFile(TableGrid& grid, const std::string& path, LoadFeedback& feedback,
                       const TextMeasure& measure, TextEncoding encoding = TextEncoding::Auto);
/// The same, from a file already open, closed once read; a stream is read from where it stands.
void LoadDelimitedFile(TableGrid& grid, OpenTableFile file, LoadFeedback& feedback,
                       const TextMeasure& measure, TextEncoding encoding = TextEncoding::Auto);
/// The same, from the bytes of a file already in memory.
void LoadDelimitedBytes(TableGrid& grid, std::string_view fileBytes, LoadFeedback& feedback,
                        const TextMeasure& measure, TextEncoding encoding = TextEncoding::Auto);

/// What the survey of a text tells before its first line is handed over.
struct DelimitedLayout {
    char separator = 0;                      // 0: every line is a single field
    unsigned long long widestSeparators = 0; // most separators in one line
};
using LinesStart = std::function<void(const DelimitedLayout&)>;
using LineVisit = std::function<void(std::string_view)>;

/// Reads the file at path as LoadDelimitedFile does (the same encodings, separator, lines, cuts,
/// messages and failures) but lays out no table: start learns the layout once, then visit takes
/// the text of each line in order, as it is read. Nothing is held, so no table is too large. A
/// failure thrown by start or visit ends the read and goes on up unchanged.
void ReadDelimitedLines(const std::string& path, LoadFeedback& feedback, TextEncoding encoding,
                        const LinesStart& start, const LineVisit& visit);
/// The same, from a file already open, closed once read.
void ReadDelimitedLines(OpenTableFile file, LoadFeedback& feedback, TextEncoding encoding,
                        const LinesStart& start, const LineVisit& visit);
/// The same, from the bytes of a file already in memory.
void ReadDelimitedLinesFromBytes(std::string_view fileBytes, LoadFeedback& feedback,
                                 TextEncoding encoding, const LinesStart& start,
                                 const LineVisit& visit);
