// CHAIN.TXT (drop-file type 5) and GTUSER.BBS (type 9): read only, never
// written back.
#pragma once

namespace gatehouse {

void ReadChainTxt();
void ReadGtuserBbs();

}  // namespace gatehouse
