// Not built yet: placeholder bodies so the tree links.
#include "door/shutdown.h"

#include "door/errors.h"

namespace gatehouse {

void DoorShutdown(std::string) { throw ProgramEnd{}; }

}  // namespace gatehouse
