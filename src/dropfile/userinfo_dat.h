// USERINFO.DAT (drop-file type 8): up to 19 lines that the board writes
// beside a DOOR.SYS. Start-up reads that DOOR.SYS first; the lines here then
// override part of it. At exit only USERINFO.DAT is written back, all 19
// lines with the time left updated; the DOOR.SYS stays as the board wrote it.
#pragma once

namespace gatehouse {

// Fills the caller's fields from DropFilePath, over what the DOOR.SYS beside
// it gave. A missing file goes through CheckDropFile at line 75; a number
// out of range is error 6 at line 75.
void ReadUserinfoDat();
// Writes the 19 lines back over DropFilePath (temporary file and rename).
void WriteUserinfoDat();

}  // namespace gatehouse
