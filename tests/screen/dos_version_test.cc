#include "screen/dos_version.h"

#include <gtest/gtest.h>

#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

TEST_F(DoorTest, DosVersionReportsMajorZeroAsOne) {
  for (auto [reported, major] : {std::pair{6, 6}, {0, 1}, {2, 2}}) {
    platform.dos_major = reported;
    int got_major = -1, got_minor = -1;
    DosVersion(got_major, got_minor);
    EXPECT_EQ(got_major, major);
    EXPECT_EQ(got_minor, 22);
  }
}

}  // namespace
}  // namespace gatehouse::testing
