#include "screen/console_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

namespace fs = std::filesystem;

// --- Waits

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

// --- File tests

class FileTestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/console_services_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::ofstream(dir_ / "list.txt") << "data\n";
    fs::create_directory(dir_ / "sub");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string At(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(FileTestsTest, AnswersForNames) {
  struct {
    std::string name;
    int missing, canOpen;
  } cases[] = {
      {"", -1, 0},
      {std::string(1, '\0'), -1, 0},
      {At("list.txt"), 0, -1},
      {At("list.txt") + std::string(1, '\0'), 0, -1},
      {At("LIST.TXT"), 0, -1},
      {At("nothing.txt"), -1, 0},
      {At("sub"), 0, 0},  // a directory exists but is no file to read
      {At("sub/list.txt"), -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileMissing(c.name), c.missing) << c.name;
    EXPECT_EQ(FileCanOpen(c.name), c.canOpen) << c.name;
  }
}

TEST_F(FileTestsTest, OpenTestLooksAtTheFirst79CharactersOnly) {
  const std::string prefix = At("");
  ASSERT_LT(prefix.size(), 70u);
  const std::string name79 = prefix + std::string(79 - prefix.size(), 'n');
  std::ofstream(name79) << "x";
  const std::string name100 = name79 + std::string(21, 'z');
  EXPECT_EQ(FileCanOpen(name100), -1);
  EXPECT_EQ(FileMissing(name100), -1) << "the existence test takes the whole name";
}

// --- Block letters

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

// --- Local backspace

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

// --- Attributes, screen copy, DOS version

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
