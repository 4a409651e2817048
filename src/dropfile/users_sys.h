// USERS.SYS (drop-file type 2), read beside PCBOARD.SYS.
#pragma once

namespace gatehouse {

void ReadUsersSys();
void WriteUsersSys();

}  // namespace gatehouse
