// TRIBBS.SYS (drop-file type 10): up to 18 lines, kept as read (blanks and
// all) except where a line is said to be trimmed. Read whole at start-up;
// written back at exit with all 18 lines, the time left updated.
#pragma once

namespace gatehouse {

// Fills the caller's fields from DropFilePath. A missing file goes through
// CheckDropFile at line 73; a number out of range is error 6 at line 73.
// A connect speed of "0" makes the call local. The format has no logon time,
// call count or last call: the logon time is now, one call, "01-01-80".
void ReadTribbsSys();
// Writes the 18 lines back over DropFilePath (temporary file and rename).
void WriteTribbsSys();

}  // namespace gatehouse
