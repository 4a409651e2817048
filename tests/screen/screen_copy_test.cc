#include "screen/screen_copy.h"

#include <gtest/gtest.h>

#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

TEST_F(DoorTest, SaveScreenCopiesCellsRowByRow) {
  screen().PutCell(1, 1, 'A', 0x1E);
  screen().PutCell(2, 1, 'B', 0x70);
  screen().PutCell(25, 80, 'Z', 0xCF);
  ScreenCopy copy{};
  SaveScreen(copy);
  EXPECT_EQ(copy[0], 0x1E41);
  EXPECT_EQ(copy[80], 0x7042);
  EXPECT_EQ(copy[1999], 0xCF5A);
  EXPECT_EQ(copy[1], 0x0720);
}

}  // namespace
}  // namespace gatehouse::testing
