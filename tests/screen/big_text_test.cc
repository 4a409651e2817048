#include "screen/big_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

using BigTextTest = DoorTest;

bool Bit(std::uint8_t ch, int line, int x) { return (FontPattern(ch)[line] & (0x80 >> x)) != 0; }

TEST_F(BigTextTest, DrawsSetBitsAndKeepsEverythingElse) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) screen().PutCell(r, c, '.', 0x07);
  }
  const std::string text = "ERROR!";
  BigText(text, "#", 8, 20, 207);
  int drawn = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const Cell cell = screen().At(r, c);
      const bool inside = r >= 8 && r <= 15 && c >= 20 && c <= 67;
      const bool set = inside && Bit(text[(c - 20) / 8], r - 8, (c - 20) % 8);
      EXPECT_EQ(cell, (set ? Cell{'#', 207} : Cell{'.', 0x07})) << r << "," << c;
      drawn += set;
    }
  }
  EXPECT_GT(drawn, 0);
}

TEST_F(BigTextTest, FillDefaultsToTheFullBlockAndEmptyTextDrawsNothing) {
  const PcScreen blank = screen();
  BigText("", "#", 1, 1, 0x1F);
  EXPECT_TRUE(screen() == blank);

  BigText("I", "", 1, 1, 0x1F);
  int blocks = 0;
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 8; ++c) {
      if (Bit('I', r - 1, c - 1)) {
        EXPECT_EQ(screen().At(r, c), (Cell{219, 0x1F}));
        ++blocks;
      }
    }
  }
  EXPECT_GT(blocks, 0);
}

TEST(FontPattern, PrintableCharactersAreDistinctAndVisible) {
  std::set<std::array<std::uint8_t, 8>> seen;
  for (int ch = 33; ch < 127; ++ch) {
    const auto& p = FontPattern(static_cast<std::uint8_t>(ch));
    EXPECT_NE(p, (std::array<std::uint8_t, 8>{})) << static_cast<char>(ch) << " is blank";
    EXPECT_TRUE(seen.insert(p).second) << static_cast<char>(ch) << " repeats another letter";
  }
  EXPECT_EQ(FontPattern(' '), (std::array<std::uint8_t, 8>{}));
  EXPECT_EQ(FontPattern(200), (std::array<std::uint8_t, 8>{}));
}

}  // namespace
}  // namespace gatehouse::testing
