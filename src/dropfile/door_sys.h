// DOOR.SYS (drop-file type 3): up to 52 lines, read whole and written back
// with the time left updated.
#pragma once

namespace gatehouse {

void ReadDoorSys();
void WriteDoorSys();

}  // namespace gatehouse
