// Whether a file exists and whether it opens, for DOS names.
#pragma once

#include <string>

namespace gatehouse {

// DOS names, resolved without regard to case; a name ends at its first NUL.
// -1 when `name` is empty or nothing exists under it, 0 when something does
// (a directory included).
int FileMissing(const std::string& name);
// -1 when the file can be opened for reading, 0 otherwise (a directory is
// no file to read). Only the first 79 characters of `name` count. The test
// opens and closes the file at once and never blocks.
int FileCanOpen(const std::string& name);

}  // namespace gatehouse
