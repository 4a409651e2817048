// The orderly end of a call.
#pragma once

#include <functional>
#include <string>

namespace gatehouse {

// Says goodbye when `goodbye` is "Y" (either case), writes the drop file back
// with the writer of the format read at start-up, releases the port without
// hanging up, and ends the program (throws ProgramEnd). A LOCAL session from
// the command line prints "Returning you to DOS" and writes nothing.
// A carrier lost during the goodbye ends only the goodbye: the drop file is
// still written back, once.
[[noreturn]] void DoorShutdown(std::string goodbye);

// Runs `call` (the door's work for one call, start-up included) and is where
// the call ends: a CallEnd thrown anywhere in it becomes the one
// DoorShutdown, with the goodbye lines when the CallEnd asks for them.
// Returns when `call` returns; ProgramEnd and DoorError pass through.
void RunCall(const std::function<void()>& call);

}  // namespace gatehouse
