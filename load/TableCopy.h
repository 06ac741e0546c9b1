// SPDX-License-Identifier: GPL-3.0-or-later
// A table file copied to an export (the semicolon file or the clipboard text) line by line, for
// the command line's `show`: the bytes a load then a save would give, without holding the table,
// so a file of any size goes through in about the time it takes to read it.
#pragma once

#include "files/DelimitedReader.h"
#include "files/ExportRows.h"
#include "files/LoadFeedback.h"
#include "files/SafeSave.h"
#include "files/TextDecoding.h"

#include <string>

/// Copies the table file at path into sink in the export form: exactly the bytes that
/// LoadTableFromFile followed by the export of the grid would give, for a file no load hook
/// changes (LoadHooksApply false). The reader's messages go to feedback as a load tells them.
/// Throws what the reader throws (JumelixError; never "too large", nothing is held) and what
/// the sink throws; the sink may then have taken part of the text.
void CopyTableFile(const std::string& path, LoadFeedback& feedback, TextEncoding encoding,
                   ExportForm form, ByteSink& sink);
/// The same, from a table file already open (closed once copied): the file a caller tried
/// before writing anything is the one copied.
void CopyTableFile(OpenTableFile file, LoadFeedback& feedback, TextEncoding encoding,
                   ExportForm form, ByteSink& sink);
/// The same, from the bytes of a file already in memory.
void CopyTableBytes(std::string_view fileBytes, LoadFeedback& feedback, TextEncoding encoding,
                    ExportForm form, ByteSink& sink);
