// SFDOORS.DAT (drop-file type 7): up to 33 lines; speed 0 for a local call.
// Written back with the lines the board wrote, the time left and the
// security level from the session; 32 lines, or 33 when the file read had a
// line 33.
#pragma once

#include "dropfile/text_format.h"

namespace gatehouse {

extern const TextFormat kSfdoorsDatFormat;

}  // namespace gatehouse
