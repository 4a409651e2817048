#include <gtest/gtest.h>

#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

TEST_F(DoorTest, FixtureStartsFromAnEmptySession) {
  EXPECT_EQ(s().UserName, "");
  EXPECT_EQ(s().CursorRow, 1);
}

}  // namespace
}  // namespace gatehouse::testing
