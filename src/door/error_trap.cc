// Not built yet: placeholder bodies so the tree links.
#include "door/error_trap.h"

#include "door/errors.h"

namespace gatehouse {

void DoorErrorTrap(int, int) { throw ProgramEnd{}; }
std::string ErrorLogLine(int, int, const DateTime&) { return {}; }

}  // namespace gatehouse
