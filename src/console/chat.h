// The sysop's chat with the caller.
#pragma once

namespace gatehouse {

// Runs inside the input the caller is at (the sysop's F10). Both sides type
// on one cleared screen, line by line in light green, shown on the local
// screen even while the local display is off, until the sysop's Escape. The
// chat's minutes are given back to the caller (TimeAdjust), across midnight
// too. After a pause prompt the caller's screen is replayed, and the cursor
// and the half-typed InputLine are as they were; the local display is as it
// was (cleared again when it was off). ChatActive is 1 while it runs.
void DoorChat();

}  // namespace gatehouse
