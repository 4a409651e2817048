// TRIBBS.SYS (drop-file type 10).
#pragma once

namespace gatehouse {

void ReadTribbsSys();
void WriteTribbsSys();

}  // namespace gatehouse
