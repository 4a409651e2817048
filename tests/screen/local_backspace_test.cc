#include "screen/local_backspace.h"

#include <gtest/gtest.h>

#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

using LocalBackspaceTest = DoorTest;

TEST_F(LocalBackspaceTest, BlanksTheCellBeforeThePosition) {
  struct {
    int row, col;
    int blankRow, blankCol;
  } cases[] = {{5, 10, 5, 9}, {5, 1, 4, 80}, {1, 1, 1, 1}, {23, 80, 23, 79}, {2, 2, 2, 1}};
  for (const auto& c : cases) {
    screen().PutCell(c.blankRow, c.blankCol, 'x', 0x4E);
    screen().SetAttr(0x1F);
    int row = c.row, col = c.col;
    CellBefore(row, col);
    EXPECT_EQ(row, c.blankRow) << c.row << "," << c.col;
    EXPECT_EQ(col, c.blankCol) << c.row << "," << c.col;
    LocalBackspace(c.row, c.col);
    EXPECT_EQ(screen().At(c.blankRow, c.blankCol), (Cell{' ', 0x1F})) << c.row << "," << c.col;
  }
}

}  // namespace
}  // namespace gatehouse::testing
