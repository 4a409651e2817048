// Getting a session going: command line, configuration file, drop file,
// status bar, the caller's connection and the carrier watch.
#pragma once

#include <string>

namespace gatehouse {

// Starts the session from the command tail (the words after the program's
// name, joined by blanks). On return the session record is filled, the status
// bar drawn and, unless LocalMode is 1, the port open and the carrier watch
// armed. Every start-up failure ends the program (throws ProgramEnd) or goes
// to the error trap (throws DoorError).
void DoorStartup(const std::string& command_tail);

// Closes the configuration file that start-up leaves open.
void CloseConfigFile();

// Opens the caller's port on ComPort: through the FOSSIL driver when
// UseFossil is 1 (its answer kept in FossilStatus), else the UART directly
// on IrqNumber; the line speed is left as the board set it, flow control
// XON/XOFF and CTS/RTS. A driver that does not answer 6484 shows "Fossil
// driver not initialized!" on both screens, waits 5 seconds and ends the
// session with a goodbye (DoorShutdown("Y")); a direct port is not tested.
// Does not touch the carrier-loss event.
void OpenCallerPort();

// The environment references of a drop-file path expanded: %PCBDRIVE%,
// %PCBDIR%, %PCBNODE% and %WCNODEID%, in that order, each at its first
// occurrence only; an unset variable inserts nothing.
std::string ExpandDropPathVariables(const std::string& path);

}  // namespace gatehouse
