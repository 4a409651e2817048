// Not built yet: placeholder bodies so the tree links.
#include "console/status.h"

#include "door/errors.h"

namespace gatehouse {

void ComputeTime() {}
void DoorStatusLine() {}
void DoorHelpLine() {}

}  // namespace gatehouse
