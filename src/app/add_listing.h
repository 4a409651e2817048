// A: adding a board to the list.
#pragma once

#include <string>
#include <string_view>

namespace qlist {

// The line the caller types under, 78 characters.
inline constexpr std::string_view kGuideLine =
    "###-###-####  !-City-&-State--------!-----BBS-Name-&-Codes-------------------!";
// Sorts the list after an entry was added.
inline constexpr std::string_view kSortCommand = "QSORT BBSLIST.TXT";

// Shows the legend, the instructions and the guide line, reads one line of
// up to 79 characters and appends it as typed (no trimming, commas and all;
// Enter alone adds an empty line), then runs the sort and waits for it. An
// entry that timed out is not appended. A sort that is missing or fails
// leaves the list in the order of appending; the door carries on.
void AddListing();

// Appends `entry` and CR LF to the list at `path` in one write, under the
// list's lock, to the file that is there at the moment of writing (a sort
// that replaced it meanwhile loses nothing). The entry always starts a line
// of its own: a last line left without its line end gets its CR LF first. A
// failure leaves the list as it was and throws DoorError at `location`.
void AppendListing(const std::string& path, std::string_view entry, int location = 0);

}  // namespace qlist
