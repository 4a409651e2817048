// Not built yet: placeholder bodies so the tree links.
#include "dropfile/door_sys.h"

#include "door/errors.h"

namespace gatehouse {

void ReadDoorSys() {}
void WriteDoorSys() {}

}  // namespace gatehouse
