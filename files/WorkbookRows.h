// SPDX-License-Identifier: GPL-3.0-or-later
// Where the workbook readers put what a sheet shows: cells given by column, in UTF-8, become the
// rows of the grid exactly as a delimited line would (number in column 0, the row's text joined
// with ";" and cut at the line budget), with the same memory check, progress and notes.
#pragma once

#include "files/Cp1252BestFit.h"
#include "files/LoadFeedback.h"
#include "files/LoadNotes.h"
#include "files/MemoryBudget.h"
#include "table/TableGrid.h"

#include <string>
#include <string_view>

/// The last column and row a sheet may address: beyond them, a reference is damage, not data.
inline constexpr unsigned long long kLastSheetColumn = 16384;
inline constexpr unsigned long long kLastSheetRow = 1048576;

class WorkbookRows {
public:
    WorkbookRows(TableGrid& grid, LoadFeedback& feedback);

    /// The rows the sheet says it holds, for the progress bar's maximum (0: unknown).
    void expectRows(unsigned long long rows);

    /// Sets cell `column` (from 1) of the row under way to a UTF-8 text. Columns come in
    /// increasing order; the ones skipped stay empty. A ";" in the text becomes ",", a line break
    /// a blank, so that a save never adds a column.
    void cell(unsigned long long column, std::string_view utf8);
    /// Sets a cell whose text is already Windows-1252 and holds no ";" nor line break (a number,
    /// a date, a boolean).
    void plainCell(unsigned long long column, std::string_view text);
    /// Ends the row under way as sheet row `row` (from 1); rows skipped are empty rows. Empty rows
    /// are kept back until a row with text follows, so trailing ones are dropped.
    void endRow(unsigned long long row);
    /// Ends the sheet: lays out the columns and tells the notes. Throws JumelixError::noLine for a
    /// sheet without any row.
    void finish();

private:
    void layOut(std::string_view line);
    void checkMemory();
    void appendUtf8(std::string_view utf8);

    TableGrid& grid_;
    LoadFeedback& feedback_;
    std::string line_;                    // the row under way, joined with ";"
    unsigned long long lineColumn_ = 0;   // columns the row under way holds
    unsigned long long rowsLaid_ = 0;     // rows in the grid
    unsigned long long lastRow_ = 0;      // sheet row of the last row ended
    unsigned long long pendingEmpty_ = 0; // empty rows kept back
    unsigned long long widest_ = 0;       // most separators in one row
    unsigned long long changedCells_ = 0; // ";" or line breaks turned
    unsigned long long firstChangedLine_ = 0;
    TextShape shape_;
    unsigned long long checkedAtBytes_ = 0;
    LoadNotes notes_;
    FitCache fits_;
};
