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
//
// Unless the character set was given (CharsetGiven), a terminal that
// answers is also asked whether it takes UTF-8: the door writes "é" as
// UTF-8 and asks for the cursor again. One column further on is a UTF-8
// terminal (Utf8On 1, the transport converts from then on); anything else
// is code page 437. The probe's cells are blanked again, so the caller's
// screen is left as the query alone would leave it. With AnsiOn already on
// and the character set given there is nothing to ask: nothing is sent.
//
// On a telnet connection the query waits (at most 2 seconds) for the
// client's answer to the offer of character mode: a line-mode client would
// hold its answer in its line buffer.
void DetectAnsi();

// Copies the caller's window size, as its telnet client last reported it,
// into ScreenColumns and ScreenRows.
void KeepWindowSize();

}  // namespace gatehouse
