// Not built yet: placeholder bodies so the tree links.
#include "console/input.h"

#include "door/errors.h"

namespace gatehouse {

void DoorInput(const InputArgs&) {}
int DoorKeyCode(const std::string&) { return 0; }

}  // namespace gatehouse
