// The DOS version query.
#pragma once

namespace gatehouse {

// The DOS version the door runs under.
void DosVersion(int& major, int& minor);

}  // namespace gatehouse
