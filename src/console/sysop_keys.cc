// Not built yet: placeholder bodies so the tree links.
#include "console/sysop_keys.h"

#include "door/errors.h"

namespace gatehouse {

bool HandleSysopKey() { return false; }

}  // namespace gatehouse
