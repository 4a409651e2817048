#include "platform/clock.h"

#include <time.h>

#include <cerrno>

namespace gatehouse {

namespace {

// Days from 0000-03-01 of the proleptic Gregorian calendar, shifted so that
// 1970-01-01 is day 0 (the civil-from-days pair of Howard Hinnant's
// date algorithms). Valid for every year the door can meet.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

DateTime RealClock::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return t;
}

std::int64_t RealClock::MonotonicMs() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void RealClock::SleepMs(std::int64_t ms) {
  if (ms <= 0) return;
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

SimClock::SimClock(DateTime start) { Set(start); }

DateTime SimClock::Now() const {
  const std::int64_t total_ms = start_epoch_s_ * 1000 + ms_;
  const std::int64_t secs = FloorDiv(total_ms, 1000);
  const std::int64_t days = FloorDiv(secs, 86400);
  const std::int64_t sod = secs - days * 86400;
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(sod / 3600);
  t.minute = static_cast<int>(sod / 60 % 60);
  t.second = static_cast<int>(sod % 60);
  t.millisecond = static_cast<int>(total_ms - secs * 1000);
  return t;
}

// The monotonic milliseconds never go back: they move forward by less than a
// second, when needed, so that their millisecond part matches `when`, and the
// calendar start is chosen so that Now() == when.
void SimClock::Set(DateTime when) {
  const int frac = ((when.millisecond % 1000) + 1000) % 1000;
  const std::int64_t bump = ((frac - ms_ % 1000) % 1000 + 1000) % 1000;
  ms_ += bump;
  const std::int64_t when_s = DaysFromCivil(when.year, when.month, when.day) * 86400 +
                              when.hour * 3600 + when.minute * 60 + when.second;
  start_epoch_s_ = when_s - ms_ / 1000;
}

}  // namespace gatehouse
