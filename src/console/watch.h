// The time, inactivity and carrier watch.
#pragma once

#include <cstdint>

namespace gatehouse {

// Seconds since midnight on the platform clock.
std::int32_t DoorSecondsNow();

// Ends the call after KeyTimeout seconds without a key or with fewer than two
// minutes left; re-opens the port at two points of an idle spell.
void DoorTimeWatch();

// Ends the session after loss of carrier: the local message, then
// DoorShutdown("N"). Does not return.
[[noreturn]] void DoorCarrierLost();

}  // namespace gatehouse
