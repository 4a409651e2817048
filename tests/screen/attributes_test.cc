#include "screen/attributes.h"

#include <gtest/gtest.h>

#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

TEST(Attributes, PackAndUnpack) {
  struct {
    int fore, back, attr;
  } cases[] = {{31, 4, 207}, {7, 0, 7}, {15, 1, 31}, {16, 0, 128}, {14, 7, 126}, {0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(PackAttr(c.fore, c.back), c.attr) << c.fore << "," << c.back;
    int attr = -1;
    PackAttr(c.fore, c.back, attr);
    EXPECT_EQ(attr, c.attr);
    int fore = -1, back = -1;
    UnpackAttr(fore, back, c.attr);
    EXPECT_EQ(fore, c.fore) << c.attr;
    EXPECT_EQ(back, c.back) << c.attr;
  }
}

}  // namespace
}  // namespace gatehouse::testing
