// Putting a saved local screen back on both sides.
#pragma once

#include "screen/screen_copy.h"

namespace gatehouse {

// Clears both screens (the status bar is redrawn) and writes rows 1 to 23 of
// `saved` to the caller and the local screen, each run of one colour in its
// colours, rows ended by new lines (none after row 23). Afterwards the local
// text window holds exactly the saved cells, whatever the caller's colour
// settings; CursorRow and CursorCol are left on row 23.
void DoorReplayScreen(const ScreenCopy& saved);

}  // namespace gatehouse
