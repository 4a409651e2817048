// The sysop's special keys at the local console.
#pragma once

namespace gatehouse {

// Acts on LastKeyCode, a key of the local keyboard, in the middle of an
// input. Returns true when the current input must end at once without a new
// line (Escape during a chat). No key acts yet: every key is ignored and
// the result is false.
bool HandleSysopKey();

}  // namespace gatehouse
