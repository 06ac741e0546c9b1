// Orders the data rows of a table by one column, as the user's locale compares texts with case
// ignored and accents weighing only last, then numbers them again from 1.
#pragma once

#include "table/TableGrid.h"

/// Sorts rows 1.. by the composite text key + "@" + the row's cells each followed by CR LF,
/// writes every empty cell of a data row back as a single space, and renumbers the rows.
void SortGridByColumn(TableGrid& grid, int column);
