// DOOR32.SYS (drop-file type 11): 11 lines, written by boards that hand a
// native door the caller's connection, a telnet socket above all. Read at
// start-up; written back with the lines the board wrote, the security level
// and the time left from the session.
#pragma once

#include "dropfile/text_format.h"

namespace gatehouse {

// Comm types of line 1.
inline constexpr int kDoor32Local = 0;
inline constexpr int kDoor32Serial = 1;
inline constexpr int kDoor32Telnet = 2;

extern const TextFormat kDoor32SysFormat;

}  // namespace gatehouse
