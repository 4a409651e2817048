// The pause prompts: one key from the caller or the sysop before output goes
// on. Both stand on row 23; neither echoes the key nor ends with a new line.
//
// With ANSI the prompt is light red, centred, its key words blinking white;
// it is wiped after the key and CursorRow/CursorCol get back the position
// from before the prompt (sent nothing: the next DoorPrint positions from
// there). Without ANSI the prompt follows exactly one new line at the
// caller's position and stays on the screen.
//
// Only a printable key (32 to 127) or Enter ends the wait; there is no
// time-out of their own. InputLine holds the key ("" for Enter). A lost
// carrier or the end of the caller's time ends the session inside the wait.
#pragma once

namespace gatehouse {

// " Press (ENTER) to Continue ".
void PressEnter();
// " Press (ENTER) to Continue or (E) to Exit "; true when the caller chose
// to leave ("E" or "e"). Without ANSI one more new line follows the prompt.
bool PressEnterOrExit();

}  // namespace gatehouse
