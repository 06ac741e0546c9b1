// Orders the data rows of a table by one column, as the user's locale compares texts with case
// ignored and accents weighing only last, then numbers them again from 1.
#pragma once

#include "table/TableGrid.h"

#include <vector>

/// Sorts rows 1.. by the composite text key + "@" + the row's cells each followed by CR LF,
/// writes every empty cell of a data row back as a single space, and renumbers the rows. With
/// FormerRows::Dropped the sort holds little more than one copy of the rows, but a failure
/// midway (no memory left) loses rows: for a caller that gives up the table then.
void SortGridByColumn(TableGrid& grid, int column,
                      TableGrid::FormerRows formerRows = TableGrid::FormerRows::Kept);

/// The order of rows 1.. the sort gives (original row indices), each distinct key collated once
/// when the row numbers allow it.
[[nodiscard]] std::vector<int> SortOrderOfRows(const TableGrid& grid, int column);

/// The same order from every row's whole composite text collated: the definition the quick way
/// must always agree with.
[[nodiscard]] std::vector<int> SortOrderOfRowsByWholeText(const TableGrid& grid, int column);
