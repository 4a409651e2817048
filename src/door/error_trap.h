// The error trap: where every runtime failure ends.
#pragma once

#include <string>

#include "platform/clock.h"

namespace gatehouse {

// Shows the error on the local screen only (the "ERROR!" banner, the message
// and "  Aborting......."), waits 2 seconds (a local key ends the wait),
// appends the log line to GHOUSE.ERR in the current directory and ends the
// program (throws ProgramEnd); the drop file is not written back. A failure
// of the trap itself is not trapped again.
[[noreturn]] void DoorErrorTrap(int code, int location);

// The GHOUSE.ERR line (without its CR LF) for an error at `when`.
std::string ErrorLogLine(int code, int location, const DateTime& when);

}  // namespace gatehouse
