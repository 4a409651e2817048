// TRIBBS.SYS (drop-file type 10): up to 18 lines, values kept as read
// (blanks and all) except where a line is said to be trimmed. Written back
// with all 18 lines as the board wrote them, the managed ones from the
// session.
#pragma once

#include "dropfile/text_format.h"

namespace gatehouse {

extern const TextFormat kTribbsSysFormat;

}  // namespace gatehouse
