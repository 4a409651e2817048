#include "screen/delay.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

class WaitTest : public DoorTest {
 protected:
  std::int64_t Now() { return platform.sim().MonotonicMs(); }
};

TEST_F(WaitTest, DelayWaitsWholeSecondsOnTheClock) {
  for (auto [seconds, waited] :
       {std::pair{0, 0L}, {1, 1000L}, {3, 3000L}, {-1, 0L}, {-32768, 0L}}) {
    const std::int64_t start = Now();
    Delay(seconds);
    EXPECT_EQ(Now() - start, waited) << seconds;
  }
}

TEST_F(WaitTest, DelayShowsTheScreenBeforeWaiting) {
  Delay(1);
  EXPECT_GE(local().presents, 1);
}

TEST_F(WaitTest, DelayOrLocalKeyEndsOnAKeyAndConsumesIt) {
  const std::int64_t start = Now();
  local().KeyAt(start + Sec(1.5), "q");
  DelayOrLocalKey(4);
  EXPECT_EQ(Now() - start, Sec(1.5));
  EXPECT_EQ(local().ReadKey(), "");
}

TEST_F(WaitTest, DelayOrLocalKeyIgnoresTheCaller) {
  RemoteAnsiCaller();
  const std::int64_t start = Now();
  caller().At(start + Sec(0.5), "x");
  DelayOrLocalKey(2);
  EXPECT_EQ(Now() - start, Sec(2));
  EXPECT_EQ(caller().ReadChar(), 'x');
}

TEST_F(WaitTest, DelayOrLocalKeyOfNothingReturnsAtOnce) {
  local().KeyAt(Now() + Sec(0.1), "q");
  for (int seconds : {0, -5}) {
    const std::int64_t start = Now();
    DelayOrLocalKey(seconds);
    EXPECT_EQ(Now(), start);
  }
}

}  // namespace
}  // namespace gatehouse::testing
