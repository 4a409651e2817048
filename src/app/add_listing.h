// A: adding a board to the list.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace qlist {

// The line the caller types under, 78 characters.
inline constexpr std::string_view kGuideLine =
    "###-###-####  !-City-&-State--------!-----BBS-Name-&-Codes-------------------!";
// The program that sorts the list in place after an entry was added, run
// with the list's path as its one argument.
inline constexpr std::string_view kSortProgram = "QSORT";
// What the caller is told when another program held the list's lock for the
// whole wait.
inline constexpr std::string_view kListBusyText =
    "Sorry, the list is busy: your listing was not added.";
// What the caller is told when the list cannot be written.
inline constexpr std::string_view kListNotSavedText = "Sorry, the list could not be saved";

// Shows the legend, the instructions and the guide line, reads one line of
// up to 79 characters and appends it as typed (no trimming, commas and all;
// Enter alone adds an empty line), then runs the sort (SortProgramPath) and
// waits for it. An entry that timed out is not appended. A list that cannot
// be written tells the caller kListNotSavedText and waits for a key; the
// entry goes to the sysop's log. A sort that is missing or fails leaves the
// list in the order of appending and a line in the sysop's log; the door
// carries on. The waits for the list's lock and for the sort keep the call
// watched (carrier, hang-up and terminate signals, the caller's time); when
// another program holds the lock for 30 seconds the caller is told the list
// is busy, the sysop's log gets a line, and nothing is added.
void AddListing();

// The QSORT a call would run: the one beside the door's own executable, else
// the one on the PATH; "" when there is none. `beside_door` (when given)
// tells which.
std::string SortProgramPath(bool* beside_door = nullptr);

// Appends `entry` and CR LF to the list at `path` in one write, under the
// list's lock, to the file that is there at the moment of writing (a sort
// that replaced it meanwhile loses nothing). The entry always starts a line
// of its own: a last line left without its line end gets its CR LF first.
// The lock is waited for at most 30 seconds on `clock`, `between_tries`
// running in the pauses; false, with nothing written, when another holder
// kept it all that time. The stale temporary files of a sort that was killed
// are removed under the lock. A failed or short write (a full disk, a
// file-size limit) is undone, leaving the list byte for byte as it was, and
// throws DoorError at `location`.
bool AppendListing(const std::string& path, std::string_view entry, int location,
                   gatehouse::Clock& clock, const std::function<void()>& between_tries = nullptr);

}  // namespace qlist
