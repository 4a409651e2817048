// CALLINFO.BBS (drop-file type 4): up to 36 lines, the connect speed as a
// one-digit code. Written back with all 36 lines: the board's, with the
// managed ones from the session.
#pragma once

#include "dropfile/text_format.h"

namespace gatehouse {

extern const TextFormat kCallinfoBbsFormat;

}  // namespace gatehouse
