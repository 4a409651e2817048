// PCBOARD.SYS (drop-file type 1), with PCBOARD.DAT and the caller's record
// in the board's USERS file.
#pragma once

namespace gatehouse {

void ReadPcboardSys();
void WritePcboardSys();

}  // namespace gatehouse
