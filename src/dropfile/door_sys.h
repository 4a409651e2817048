// DOOR.SYS (drop-file type 3): a text file of up to 52 lines, one value a
// line. Written back with the lines the board wrote, the managed ones from
// the session; 32 lines when line 33 was empty, 33 when line 34 was, else 52.
#pragma once

#include "dropfile/text_format.h"

namespace gatehouse {

extern const TextFormat kDoorSysFormat;

}  // namespace gatehouse
