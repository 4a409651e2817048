// The orderly end of a call.
#pragma once

#include <string>

namespace gatehouse {

// Says goodbye when `goodbye` is "Y" (either case), writes the drop file back
// with the writer of the format read at start-up, releases the port without
// hanging up, and ends the program (throws ProgramEnd). A LOCAL session from
// the command line prints "Returning you to DOS" and writes nothing.
[[noreturn]] void DoorShutdown(std::string goodbye);

}  // namespace gatehouse
