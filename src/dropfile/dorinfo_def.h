// DORINFOx.DEF (drop-file type 6): 13 lines, the x of the name being the
// node as one digit. Read at start-up, written back at the end with the
// security level and the time left updated.
#pragma once

namespace gatehouse {

// Reads lines 1 to 13 (a port outside 1..15 makes the call local), then sets
// UserName from the two name lines, NodeNumber from the digit of the name (1
// when there is none or it is 0), the local display on, PortSpeed =
// BaudRate, the current time as logon time, one call and "01-01-80" as the
// last call. A missing file goes to the error trap at 40.
void ReadDorinfoDef();

// Writes the 12 lines back (a local call names its port COM0), and line 13
// when the file read had one.
void WriteDorinfoDef();

}  // namespace gatehouse
