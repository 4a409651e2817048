// CHAIN.TXT (drop-file type 5) and GTUSER.BBS (type 9): read at start-up,
// never written back (shutdown has no writer for them).
#pragma once

namespace gatehouse {

// CHAIN.TXT: up to 29 lines, one value a line; the lines the door has no use
// for are ignored. Sets LocalDisplay on, node 1, one call, and the current
// time as the logon time. A missing file goes to the error trap at 130.
void ReadChainTxt();

// GTUSER.BBS: one line of blank-separated words (level character, names,
// speed, terminal, last call date, two time values, logon time HH:MM). The
// port and node come from the configuration file, which start-up reads
// before this. A missing file goes to the error trap at 45; a file without
// a line ends there as "Input Past End" (62).
void ReadGtuserBbs();

}  // namespace gatehouse
