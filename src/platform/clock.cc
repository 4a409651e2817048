// Not built yet: placeholder bodies so the tree links.
#include "platform/clock.h"

#include "door/errors.h"

namespace gatehouse {

DateTime RealClock::Now() const { return {}; }
std::int64_t RealClock::MonotonicMs() const { return 0; }
void RealClock::SleepMs(std::int64_t) {}
SimClock::SimClock(DateTime start) { Set(start); }
DateTime SimClock::Now() const { return {}; }
void SimClock::Set(DateTime) {}

}  // namespace gatehouse
