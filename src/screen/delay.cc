#include "screen/delay.h"

#include <cstdint>

#include "platform/platform.h"
#include "platform/serial.h"

namespace gatehouse {

// A count below zero waits nothing: taken as unsigned it would be a wait of
// some eighteen hours. A caller who hangs up meanwhile raises the
// carrier-loss event at once, which ends the call.
void Delay(int seconds) {
  if (seconds <= 0) return;
  Clock& clock = Plat().clock();
  const std::int64_t deadline = clock.MonotonicMs() + static_cast<std::int64_t>(seconds) * 1000;
  SerialWatchCarrier();
  for (;;) {
    const std::int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0) return;
    Plat().WaitForHangup(left);
    SerialWatchCarrier();
  }
}

void DelayOrLocalKey(int seconds) {
  if (seconds <= 0) return;
  Clock& clock = Plat().clock();
  const std::int64_t deadline = clock.MonotonicMs() + static_cast<std::int64_t>(seconds) * 1000;
  for (;;) {
    if (!Plat().console().ReadKey().empty()) return;
    const std::int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0) return;
    Plat().WaitForLocalKey(left);
  }
}

}  // namespace gatehouse
