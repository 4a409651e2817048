// The sysop's log: QLIST.LOG beside GHOUSE.ERR, one line per event in plain
// words, so a sysop whose board never reads the drop file back can still see
// how every call went and which file to fix.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace gatehouse {

// The log line (without its line end) for an event at `when` on `node`:
// "2026-12-13 06:30:01 node 3: <file>: <reason>", without the file part when
// `file` is empty, and "node ?" while no drop file has named the node (0).
std::string SysopLogLine(const DateTime& when, int node, std::string_view file,
                         std::string_view reason);

// Appends the line for an event now on the session's node to QLIST.LOG in the
// current directory, in one write. When the log cannot be written the line
// goes to standard error instead, unless standard error is the caller's
// connection or the terminal the door draws on (the same file as standard
// input or output). A log that cannot be written is not an error of the call.
void SysopLog(std::string_view file, std::string_view reason);

// `path` as the log names a file: absolute, a relative path taken from the
// door's current directory.
std::string LogPath(std::string_view path);

// "<what>: <caller's name>, <minutes> minutes used, <minutes> left": the
// end of a call as the log tells it, from the session's time fields.
std::string EndOfCallText(std::string_view what);

}  // namespace gatehouse
