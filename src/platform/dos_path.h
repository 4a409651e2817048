// DOS file names on a case-sensitive file system.
//
// Every path the door opens is resolved component by component without
// regard to case, with "\" taken as "/" and a leading drive letter ("C:")
// ignored. Writing replaces the file that exists under any case and never
// creates a twin beside it.
#pragma once

#include <string>
#include <string_view>

namespace gatehouse {

// The Linux path for an existing file or directory named `dos_path`, or, when
// the last component does not exist, the path it would be created under (its
// directories resolved). When a directory on the way does not exist the
// result keeps the rest of the name as given.
std::string ResolveDosPath(std::string_view dos_path);

// Whether the file named `dos_path` opens for reading (a directory is no file
// to read). The file is opened and closed at once, without blocking on a
// FIFO.
bool OpensForReading(std::string_view dos_path);

}  // namespace gatehouse
