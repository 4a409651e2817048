// Not built yet: placeholder bodies so the tree links.
#include "console/watch.h"

#include "door/errors.h"

namespace gatehouse {

std::int32_t DoorSecondsNow() { return 0; }
void DoorTimeWatch() {}
void DoorCarrierLost() { throw ProgramEnd{}; }

}  // namespace gatehouse
