// Showing a text file to the caller and on the local screen.
#pragma once

#include <string>

namespace gatehouse {

// Shows the file named `fileName` (a DOS name; the caller's variable is
// trimmed of blanks in place).
//
// A file that cannot be opened for reading gets a red, centred
// "File not found!" with a bell and a two-second wait, and nothing else, not
// even the closing pause. A file that moves the cursor itself (ESC followed
// by "[A", "[B", "[C", "[D" or "[S" in either case, without a count) goes out
// in one piece: its lines joined without their ends, then a NUL byte; no
// pauses. Any other file goes out line by line as it is (each line, a NUL
// byte, CR LF to the caller), 21 lines a page with PressEnterOrExit between
// pages; "E" there stops the display. Colour markers and ANSI sequences in
// the file are never translated.
//
// mode 1: the screen is cleared first; otherwise the cursor goes home.
// pauseAtEnd 1: PressEnter afterwards, also after the caller stopped early.
// A read error goes to the error trap.
void ShowFile(std::string& fileName, int pauseAtEnd, int mode);

}  // namespace gatehouse
