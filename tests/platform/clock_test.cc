#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace gatehouse {
namespace {

std::string Show(const DateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return buf;
}

TEST(SimClockTest, FollowsTheCalendarAsTimePasses) {
  struct Case {
    DateTime start;
    std::int64_t advance_ms;
    const char* expected;
  } const cases[] = {
      {{1993, 12, 10, 18, 0, 0}, 0, "1993-12-10 18:00:00.000"},
      {{1993, 12, 10, 18, 0, 0}, 1234, "1993-12-10 18:00:01.234"},
      {{1993, 12, 10, 23, 59, 59}, 1000, "1993-12-11 00:00:00.000"},
      {{1993, 12, 10, 23, 55, 0}, 10 * 60 * 1000, "1993-12-11 00:05:00.000"},
      {{1994, 1, 31, 23, 59, 59}, 1000, "1994-02-01 00:00:00.000"},
      {{1993, 12, 31, 23, 59, 59, 999}, 1, "1994-01-01 00:00:00.000"},
      {{1994, 2, 28, 23, 59, 59}, 1000, "1994-03-01 00:00:00.000"},
      {{1996, 2, 28, 23, 59, 59}, 1000, "1996-02-29 00:00:00.000"},
      {{1996, 2, 29, 12, 0, 0}, 12 * 3600 * 1000, "1996-03-01 00:00:00.000"},
      {{1900, 2, 28, 12, 0, 0}, 12 * 3600 * 1000, "1900-03-01 00:00:00.000"},
      {{2000, 2, 28, 12, 0, 0}, 12 * 3600 * 1000, "2000-02-29 00:00:00.000"},
      {{1993, 1, 1, 0, 0, 0}, 365LL * 86400 * 1000, "1994-01-01 00:00:00.000"},
      {{1996, 1, 1, 0, 0, 0}, 365LL * 86400 * 1000, "1996-12-31 00:00:00.000"},
  };
  for (const Case& c : cases) {
    SimClock clock(c.start);
    clock.Advance(c.advance_ms);
    EXPECT_EQ(Show(clock.Now()), c.expected) << "from " << Show(c.start) << " + " << c.advance_ms;
  }
}

TEST(SimClockTest, SleepAdvancesAndNegativeWaitsDoNothing) {
  SimClock clock({1993, 12, 10, 18, 0, 0});
  const std::int64_t t0 = clock.MonotonicMs();
  clock.SleepMs(300000);
  clock.SleepMs(-5);
  clock.Advance(-1000);
  EXPECT_EQ(clock.MonotonicMs() - t0, 300000);
  EXPECT_EQ(Show(clock.Now()), "1993-12-10 18:05:00.000");
}

TEST(SimClockTest, SetMovesTheCalendarButNeverTurnsTheMonotonicClockBack) {
  SimClock clock({1993, 12, 10, 18, 0, 0});
  clock.Advance(5750);
  const std::int64_t before = clock.MonotonicMs();

  clock.Set({1993, 12, 10, 9, 30, 0, 250});
  EXPECT_EQ(Show(clock.Now()), "1993-12-10 09:30:00.250");
  EXPECT_GE(clock.MonotonicMs(), before);
  EXPECT_LT(clock.MonotonicMs(), before + 1000);

  clock.Advance(1500);
  EXPECT_EQ(Show(clock.Now()), "1993-12-10 09:30:01.750");

  // Same millisecond part: the monotonic clock stays where it is.
  const std::int64_t at = clock.MonotonicMs();
  clock.Set({2024, 2, 29, 23, 59, 59, 750});
  EXPECT_EQ(clock.MonotonicMs(), at);
  clock.Advance(250);
  EXPECT_EQ(Show(clock.Now()), "2024-03-01 00:00:00.000");
}

TEST(RealClockTest, NowIsTheLocalTimeOfDay) {
  RealClock clock;
  const std::time_t before = std::time(nullptr);
  const DateTime now = clock.Now();
  const std::time_t after = std::time(nullptr);
  // Now() must lie between the two readings, taken as local time.
  std::tm t{};
  t.tm_year = now.year - 1900;
  t.tm_mon = now.month - 1;
  t.tm_mday = now.day;
  t.tm_hour = now.hour;
  t.tm_min = now.minute;
  t.tm_sec = now.second;
  t.tm_isdst = -1;
  const std::time_t seen = std::mktime(&t);
  EXPECT_GE(seen, before);
  EXPECT_LE(seen, after);
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LE(now.millisecond, 999);
}

TEST(RealClockTest, SleepWaitsAtLeastTheTimeOnTheMonotonicClock) {
  RealClock clock;
  const std::int64_t t0 = clock.MonotonicMs();
  clock.SleepMs(0);
  clock.SleepMs(-3);
  clock.SleepMs(3);
  EXPECT_GE(clock.MonotonicMs() - t0, 3);
}

}  // namespace
}  // namespace gatehouse
