// Pause prompts on row 23.
#pragma once

namespace gatehouse {

// " Press (ENTER) to Continue ": waits for one key.
void PressEnter();
// The same with "or (E) to Exit"; InputLine holds the key ("e"/"E" = exit).
void PressEnterOrExit();

}  // namespace gatehouse
