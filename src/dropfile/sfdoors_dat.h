// SFDOORS.DAT (drop-file type 7): up to 33 lines. Read at start-up, written
// back at the end with the time left updated.
#pragma once

namespace gatehouse {

// Sets the local display on, today as the last call date, the current time
// as logon time (LogonMinute keeps it) and one call, then reads lines 1 to
// 33: speed 0 is a local call, "TRUE" in any letter case turns ANSI and
// colour on (line 10) or marks an error-correcting connection (line 21), and
// line 15's seconds since midnight become the logon time shown, as H:M
// without leading zeros. A missing file goes to the error trap at 120.
void ReadSfdoorsDat();

// Writes lines 1 to 32 back (speed 0 for a local call, "TRUE"/"FALSE" for the
// error-correcting connection), and line 33 when the file read had one.
void WriteSfdoorsDat();

}  // namespace gatehouse
