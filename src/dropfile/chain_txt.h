// CHAIN.TXT (drop-file type 5) and GTUSER.BBS (type 9): read at start-up,
// never written back.
#pragma once

#include "dropfile/text_format.h"

namespace gatehouse {

// CHAIN.TXT: up to 29 lines, one value a line; the lines the door has no use
// for are ignored. Sets LocalDisplay on, node 1, one call, and the current
// time as the logon time. A file that ends before line 16 (the seconds left)
// is refused at 130.
extern const TextFormat kChainTxtFormat;

// GTUSER.BBS: one line of blank-separated words (level character, names,
// speed, terminal, last call date, two time values, logon time HH:MM). The
// port and node come from the configuration file, which start-up reads
// before this. A file without a line, or with an empty one, is refused at
// 45 as "Input Past End" (62).
extern const TextFormat kGtuserBbsFormat;

}  // namespace gatehouse
