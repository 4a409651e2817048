// USERINFO.DAT (drop-file type 8), read after the DOOR.SYS beside it.
#pragma once

namespace gatehouse {

void ReadUserinfoDat();
void WriteUserinfoDat();

}  // namespace gatehouse
