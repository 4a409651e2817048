// The sysop's log: QLIST.LOG beside GHOUSE.ERR, one line per event in plain
// words, so a sysop whose board never reads the drop file back can still see
// how every call went and which file to fix.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace gatehouse {

// The log line (without its line end) for an event at `when` on `node`:
// "2026-12-13 06:30:01 node 3: <file>: <reason>", or without the file part
// when `file` is empty.
std::string SysopLogLine(const DateTime& when, int node, std::string_view file,
                         std::string_view reason);

// Appends the line for an event now on the session's node to QLIST.LOG in the
// current directory, in one write. A log that cannot be written is not an
// error of the call.
void SysopLog(std::string_view file, std::string_view reason);

}  // namespace gatehouse
