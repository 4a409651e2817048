// A backspace on the local screen.
#pragma once

namespace gatehouse {

// The cell a backspace from (row, col) lands on: one to the left; from
// column 1, the last column of the row above; at the top left, the cell
// itself. (row, col) become that cell.
void CellBefore(int& row, int& col);
// Erases the character before (row, col) on the local screen (the cell
// CellBefore names) with a blank in the current attribute. The local cursor
// is left after the blank.
void LocalBackspace(int row, int col);

}  // namespace gatehouse
