// USERINFO.DAT (drop-file type 8): up to 19 lines that the board writes
// beside a DOOR.SYS. Start-up reads that DOOR.SYS first; the lines here then
// override part of it. At exit only USERINFO.DAT is written back, all 19
// lines as the board wrote them with the time left from the session; the
// DOOR.SYS stays as the board wrote it.
#pragma once

#include "dropfile/text_format.h"

namespace gatehouse {

extern const TextFormat kUserinfoDatFormat;

}  // namespace gatehouse
