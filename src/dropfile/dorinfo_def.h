// DORINFOx.DEF (drop-file type 6).
#pragma once

namespace gatehouse {

void ReadDorinfoDef();
void WriteDorinfoDef();

}  // namespace gatehouse
