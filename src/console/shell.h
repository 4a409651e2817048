// The sysop's shell.
#pragma once

namespace gatehouse {

// Runs inside the input the caller is at (the sysop's F5). The caller is told
// "Sysop has exited to DOS ..." and waits while the sysop's shell runs on the
// local terminal; the door serves nobody meanwhile and the caller's time
// keeps running. Back from the shell, the caller reads "I'm back. Thanks for
// waiting!" and a pause prompt, then gets the screen replayed with the cursor
// and the half-typed InputLine as they were. Keyboard inactivity counts from
// the return.
void DoorShell();

}  // namespace gatehouse
