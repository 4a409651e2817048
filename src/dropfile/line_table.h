// The line tables of the text drop files. Each format lists its lines as
// rules, one a line, that read the line into the session record and write it
// back from it; the plain rules every format shares are here.
#pragma once

#include <string>

#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

// How one line is read into the session record and written back from it.
struct LineRule {
  void (*read)(DoorSession&, const std::string&);
  std::string (*write)(const DoorSession&);
};

// A line of text, kept as it was read.
template <std::string DoorSession::*F>
inline constexpr LineRule TextLine{[](DoorSession& s, const std::string& v) { s.*F = v; },
                                   [](const DoorSession& s) { return s.*F; }};

// A number by the shared conversion, written back in plain decimal; a value
// out of the field's range is an overflow logged at `Location`, the reader's
// number in the error log.
template <int Location, int DoorSession::*F>
inline constexpr LineRule IntLine{
    [](DoorSession& s, const std::string& v) { s.*F = ToInt(v, Location); },
    [](const DoorSession& s) { return Decimal(s.*F); }};

template <int Location, Long DoorSession::*F>
inline constexpr LineRule LongLine{
    [](DoorSession& s, const std::string& v) { s.*F = ToLong(v, Location); },
    [](const DoorSession& s) { return Decimal(s.*F); }};

}  // namespace gatehouse
