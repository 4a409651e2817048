// The sysop's side of the console socket: `qlist --who` and
// `qlist --attach [NODE]`.
#pragma once

#include <string>

namespace gatehouse {

// Lists the running calls this user may reach (root: every user's) on
// standard output: node, caller's name, minutes left, where in the door the
// caller is, and the socket. Returns the exit status (0).
int ListCalls();

// Attaches the terminal on standard input/output to the console of the call
// on `node` ("" for the only call there is): draws its screen and status
// bar live, sends the sysop's keys as the local keyboard, runs the sysop's
// shell here when the door asks, and returns on Ctrl-] (the call goes on)
// or when the call ends. Returns the exit status: 0, or 1 with a message on
// standard error when there is nothing to attach to.
int AttachConsole(const std::string& node);

// The key that detaches a console, as `telnet` has it: Ctrl-].
inline constexpr char kDetachKey = '\x1d';

}  // namespace gatehouse
