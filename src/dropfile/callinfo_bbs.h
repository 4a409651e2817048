// CALLINFO.BBS (drop-file type 4).
#pragma once

namespace gatehouse {

void ReadCallinfoBbs();
void WriteCallinfoBbs();

}  // namespace gatehouse
