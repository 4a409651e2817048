#include "console/sysop_keys.h"

namespace gatehouse {

// No key acts yet: every local key is ignored and the input goes on.
bool HandleSysopKey() { return false; }

}  // namespace gatehouse
