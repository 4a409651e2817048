// CALLINFO.BBS (drop-file type 4): up to 36 lines, the connect speed as a
// one-digit code. Read whole at start-up; written back at exit with all 36
// lines, the time left and the minutes used updated.
#pragma once

namespace gatehouse {

// Fills the caller's fields from DropFilePath. A missing file goes through
// CheckDropFile at line 20; a number out of range is error 6 at line 20.
// A port outside 1..15 on line 29, or "LOCAL" (any case) on line 28, makes
// the call local. The node number is 1 unless line 35 gives one above 0.
void ReadCallinfoBbs();
// Writes the 36 lines back over DropFilePath (temporary file and rename).
void WriteCallinfoBbs();

}  // namespace gatehouse
