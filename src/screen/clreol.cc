// Not built yet: placeholder bodies so the tree links.
#include "screen/clreol.h"

#include "door/errors.h"

namespace gatehouse {

void DoorCls(int&) {}
void DoorCls() {}
void DoorClearEol(int, int, int) {}
void DetectAnsi() {}

}  // namespace gatehouse
