// DORINFOx.DEF (drop-file type 6): 13 lines; the x of the name is the node,
// a digit or, for nodes 10 and up, a letter (A = 10). Written back with the
// lines the board wrote, the security level and the time left from the
// session; 12 lines, or 13 when the file read had a line 13.
#pragma once

#include <string>

#include "dropfile/text_format.h"

namespace gatehouse {

extern const TextFormat kDorinfoDefFormat;

// The node named by a DORINFOx.DEF path: the 8th of its last 12 characters,
// a digit or a letter from A (10) on; 1 when it is neither, or 0.
int DorinfoNode(const std::string& path);

}  // namespace gatehouse
