// qlist --check: what a call started with the same words would find, for the
// sysop setting the door up.
#pragma once

#include <cstdio>

#include "door/command_line.h"

namespace qlist {

// Reads the configuration file and the drop file exactly as a call would
// (the environment's %PCBNODE% and friends included), looks at the list, its
// folder, the logs and the sort program as a call in the current directory
// would meet them, and prints to `out` what it found and every problem, each
// naming its file. Writes no file and opens no port. Returns 0 when a call
// would start with nothing amiss, 1 when a problem was found. Needs the
// platform installed (for the clock).
int CheckSetup(const gatehouse::DoorArguments& args, std::FILE* out);

}  // namespace qlist
