// SFDOORS.DAT (drop-file type 7).
#pragma once

namespace gatehouse {

void ReadSfdoorsDat();
void WriteSfdoorsDat();

}  // namespace gatehouse
