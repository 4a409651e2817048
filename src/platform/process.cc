// Not built yet: placeholder bodies so the tree links.
#include "platform/process.h"

#include "door/errors.h"

namespace gatehouse {

int RunQuietCommand(const std::string&) { return -1; }
int RunInteractiveShell() { return -1; }

}  // namespace gatehouse
