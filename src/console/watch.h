// The time, inactivity and carrier watch.
#pragma once

#include <cstdint>

namespace gatehouse {

// Seconds since midnight on the platform clock.
std::int32_t DoorSecondsNow();

// Seconds from the time of day `then` (seconds since midnight) to now. A
// `then` later than now means the day has turned in between, so the count
// goes on across midnight instead of turning negative.
std::int32_t SecondsSince(std::int32_t then);

// Milliseconds from now until the clock's whole second `seconds` ahead
// begins (a count below 1 counts as 1: the rest of this second).
std::int64_t MsUntilSecondsAhead(std::int64_t seconds);

// Ends the call (throws CallEnd) after KeyTimeout seconds without a key
// (KeyTimeout below 60 is made 300) or with fewer than two minutes left, and
// puts the local cursor back at CursorRow, CursorCol. In a remote session it closes and re-opens
// the port while the caller has been idle 50 to 55 or 110 to 115 seconds, at most every two seconds
// and without a pause, so a key that comes meanwhile is answered at once; a port that comes back
// without carrier ends the session through DoorCarrierLost.
void DoorTimeWatch();

// Milliseconds from now until DoorTimeWatch may next have something to do
// (the inactivity limit, a re-open, the end of a call out of time): how long
// a wait for keys may sleep as far as the watch is concerned. At least 1.
std::int64_t DoorWatchWaitMs();

// One round of the watch for a wait that takes no keys (another program's
// lock, the list's sort): the time fields recomputed, then the time and
// inactivity limits (DoorTimeWatch) and the carrier checked (in a LOCAL
// session, a hang-up or terminate signal), each ending the call as it does
// inside line input; the local screen is brought up to date. Takes a
// millisecond of the platform's wait.
void DoorWatchPass();

// Ends the call after loss of carrier: with the local display on, a message
// on the local screen only, then CallEnd kCarrierLost (the drop file goes
// back without a goodbye). Does not return.
[[noreturn]] void DoorCarrierLost();

}  // namespace gatehouse
