// SPDX-License-Identifier: GPL-3.0-or-later
// The row operations every part of Jumelix builds on, over a TableGrid.
#pragma once

#include "table/TableGrid.h"

#include <functional>
#include <string_view>

/// Pixel width of a text as drawn in a grid's font.
using TextMeasure = std::function<int(std::string_view)>;

/// Copies cells 0..n-1 of a source row over a target row, n being the smaller column count;
/// empty texts empty the target cell, the target's further cells keep their text.
void CopyGridRow(TableGrid& target, int targetRow, const TableGrid& source, int sourceRow);
/// Deletes one row: the rows below move up; nothing on a one-row grid or past the last row.
void DeleteGridRow(TableGrid& grid, int row);
/// Adds a row at the top by moving every row down; rows 0 and 1 then hold the same cells.
void InsertGridRowAtTop(TableGrid& grid);
/// Appends a copy of a source row (column 0 included), the target taking the source's columns.
void AppendGridRow(TableGrid& target, const TableGrid& source, int sourceRow);
/// Each column's width becomes 7 + the widest of its cells in the extent. An empty measure
/// means no screen shows the grid (the command line): widths are then left as they are.
void FitColumnWidths(TableGrid& grid, const TextMeasure& measure);
/// No text at all, one column, one row, no fixed row or column, current cell (0, 0).
void EmptyGrid(TableGrid& grid);
/// Column 0 of rows 1.. becomes 1, 2, ... in decimal; row 0 is not touched.
void RenumberRows(TableGrid& grid);
