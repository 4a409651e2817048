// Getting a session going: command line, configuration file, drop file,
// status bar, the caller's connection and the carrier watch.
#pragma once

#include <string>

#include "dropfile/session.h"

namespace gatehouse {

// Starts the session from the command tail (the words after the program's
// name, joined by blanks). On return the session record is filled, the status
// bar drawn and, unless LocalMode is 1, the port open and the carrier watch
// armed. A start-up failure ends the program (throws ProgramEnd), ends the
// call (throws CallEnd: too old a DOS, a driver that does not answer) or goes
// to the error trap (throws DoorError).
void DoorStartup(const std::string& command_tail);

// Runs the reader of `format` as start-up does: a drop file it cannot open
// shows "Error reading System File!!" on the local screen and a PCBOARD.SYS
// missing beside USERS.SYS "Error reading PCBOARD.SYS", each with a bell and
// a 4-second wait that a local key ends early, before the error trap (53 at
// the reader's location) or the end of the program.
void ReadDropFileAtStartup(DropFormat format);

// Closes the configuration file that start-up leaves open.
void CloseConfigFile();

// The environment references of a drop-file path expanded: %PCBDRIVE%,
// %PCBDIR%, %PCBNODE% and %WCNODEID%, in that order, each at its first
// occurrence only; an unset variable inserts nothing.
std::string ExpandDropPathVariables(const std::string& path);

}  // namespace gatehouse
