// Screen primitives: clear screen, clear to end of line, ANSI detection.
#pragma once

namespace gatehouse {

// Clears the caller's screen and the local text window; cursor to 1,1.
// `back` is folded in place into 0..7. Redraws the status bar.
void DoorCls(int& back);
void DoorCls();  // background 0

// Clears from (row, col) to the end of that line on both sides, in white on
// `back`. Positions off rows 1..23 or columns 1..80 do nothing.
void DoorClearEol(int row, int col, int back = 0);

// Asks the caller's terminal for its cursor position and sets AnsiOn to -1
// when it answers. Waits at most 2 seconds for the answer, ending as soon as
// the "[" arrives; never sets AnsiOn off.
void DetectAnsi();

}  // namespace gatehouse
