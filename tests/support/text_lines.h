// Text files as tables of lines, for the tests of the drop files and of the
// list: the lines a test writes and the lines a door wrote back.
#pragma once

#include <string>
#include <vector>

namespace gatehouse::testing {

// Every line of `lines` followed by `end` ("\r\n" as the door writes, "\n"
// as a Linux board may).
std::string Joined(const std::vector<std::string>& lines, const std::string& end);

// The lines of `text`, each ended by CR LF. Text after the last CR LF fails
// the test: whatever the door writes ends every line.
std::vector<std::string> CrLfLines(const std::string& text);

}  // namespace gatehouse::testing
