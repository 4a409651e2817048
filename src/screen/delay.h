// Waits on the platform clock with the local screen shown.
#pragma once

namespace gatehouse {

// Waits `seconds` seconds on the platform clock, presenting the local screen.
// 0 and below return at once.
void Delay(int seconds);
// Like Delay, but a key on the local keyboard ends the wait early (the key
// is consumed). The caller's bytes are left waiting.
void DelayOrLocalKey(int seconds);

}  // namespace gatehouse
