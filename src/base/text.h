// Small text helpers every layer uses.
#pragma once

#include <string>
#include <string_view>

namespace gatehouse {

// `text` with the letters a-z made upper case; other bytes unchanged.
std::string UpperCase(std::string_view text);

// `text` without the blanks at both ends (other white space stays).
std::string TrimBlanks(std::string_view text);

// `n` modulo 100 in two digits with a leading zero ("07"); a negative
// remainder keeps its sign ("-7").
std::string TwoDigits(int n);

}  // namespace gatehouse
