// The fields of the binary records and the two ways such records go back
// to disk: a drop file replaced whole, a USERS record written in place.
#include "dropfile/binary_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/errors.h"
#include "support/scratch_dir.h"

namespace gatehouse::testing {
namespace {

std::optional<DoorError> ErrorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const DoorError& e) {
    return e;
  }
  return std::nullopt;
}

TEST(BinaryFields, WordsAndLongsAreLittleEndianAndSigned) {
  struct Case {
    std::uint8_t lo, hi;
    int word;
  } words[] = {{0x00, 0x00, 0},      {0x34, 0x12, 0x1234}, {0xff, 0x7f, 32767},
               {0x00, 0x80, -32768}, {0xff, 0xff, -1},     {0x56, 0x85, 34134 - 65536}};
  for (const Case& c : words) {
    std::array<std::uint8_t, 3> rec{0xaa, c.lo, c.hi};
    EXPECT_EQ(GetWord(rec, 1), c.word);
    std::array<std::uint8_t, 3> out{0xaa, 0xbb, 0xcc};
    PutWord(out, 1, c.word, 0);
    EXPECT_EQ(out, rec) << c.word;
  }
  std::array<std::uint8_t, 4> rec{};
  PutLong(rec, 0, -2);
  EXPECT_EQ(rec, (std::array<std::uint8_t, 4>{0xfe, 0xff, 0xff, 0xff}));
  EXPECT_EQ(GetLong(rec, 0), -2);
  PutLong(rec, 0, 3000000);
  EXPECT_EQ(rec, (std::array<std::uint8_t, 4>{0xc0, 0xc6, 0x2d, 0x00}));
  // Only the low 16 bits of a count.
  PutLowWord(rec, 1, 70000);
  EXPECT_EQ(rec, (std::array<std::uint8_t, 4>{0xc0, 0x70, 0x11, 0x00}));
}

TEST(BinaryFields, ValuesOutOfRangeChangeNothing) {
  std::array<std::uint8_t, 2> rec{0x12, 0x34};
  const auto word = ErrorOf([&] { PutWord(rec, 0, 32768, 7); });
  ASSERT_TRUE(word);
  EXPECT_EQ(word->code, 6);
  EXPECT_EQ(word->location, 7);
  EXPECT_TRUE(ErrorOf([&] { PutWord(rec, 0, -32769, 7); }));
  for (long v : {256L, -1L}) {
    const auto byte = ErrorOf([&] { PutByte(rec, 0, v, 8); });
    ASSERT_TRUE(byte) << v;
    EXPECT_EQ(byte->code, 5);
    EXPECT_EQ(byte->location, 8);
  }
  EXPECT_EQ(rec, (std::array<std::uint8_t, 2>{0x12, 0x34}));
  PutByte(rec, 1, 255, 8);
  EXPECT_EQ(GetByte(rec, 1), 255);
}

TEST(BinaryFields, TextIsCutOrPaddedWithBlanks) {
  std::array<std::uint8_t, 6> rec{'x', 'x', 'x', 'x', 'x', 'x'};
  PutText(rec, 1, 4, "AB");
  EXPECT_EQ(GetText(rec, 0, 6), "xAB  x");
  PutText(rec, 1, 4, "ABCDEFG");
  EXPECT_EQ(GetText(rec, 0, 6), "xABCDx");
  PutText(rec, 1, 4, std::string("A\0B", 3));
  EXPECT_EQ(GetText(rec, 1, 4), std::string("A\0B ", 4));
}

class BinaryFileTest : public ::testing::Test, protected ScratchDir {
 protected:
  BinaryFileTest() : ScratchDir("binrec-test") {}
};

TEST_F(BinaryFileTest, ALeadingRecordIsReadWholeOrNotAtAll) {
  Write("drop.sys", "ABCDEFGH");
  std::array<std::uint8_t, 4> rec{};
  EXPECT_TRUE(ReadLeadingRecord("DROP.SYS", rec, 1));
  EXPECT_EQ(GetText(rec, 0, 4), "ABCD");
  std::array<std::uint8_t, 9> longer{};
  longer.fill('-');
  EXPECT_FALSE(ReadLeadingRecord("DROP.SYS", longer, 1));
  EXPECT_EQ(GetText(longer, 0, 9), "---------");
  const auto missing = ErrorOf([&] { ReadLeadingRecord("NONE.SYS", rec, 3); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, 53);
  EXPECT_EQ(missing->location, 3);
}

TEST_F(BinaryFileTest, ALeadingRecordReplacesTheFileKeepingItsTailAndLink) {
  // The sysop's link to the board's file stays a link.
  Write("real.sys", "abcdTAIL");
  ASSERT_EQ(symlink("real.sys", "drop.sys"), 0);
  const std::array<std::uint8_t, 4> rec{'W', 'X', 'Y', 'Z'};
  WriteLeadingRecord("DROP.SYS", rec, 1);
  EXPECT_TRUE(std::filesystem::is_symlink("drop.sys"));
  EXPECT_EQ(Read("real.sys"), "WXYZTAIL");

  // A file gone since it was read comes back as the record alone.
  WriteLeadingRecord("GONE.SYS", rec, 1);
  EXPECT_EQ(Read("GONE.SYS"), "WXYZ");
  // No temporary file is left beside them.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 3);
}

TEST_F(BinaryFileTest, ANumberedRecordIsWrittenInPlaceOrNotAtAll) {
  Write("users", "111122223");
  const std::array<std::uint8_t, 4> rec{'n', 'e', 'w', '!'};
  WriteNumberedRecord("USERS", 2, rec, 52);
  EXPECT_EQ(Read("users"), "1111new!3");
  std::array<std::uint8_t, 4> back{};
  ReadNumberedRecord("USERS", 2, back, 52);
  EXPECT_EQ(back, rec);

  // Record 3 is not whole, record 0 does not exist: nothing is written, and
  // the file does not grow.
  for (int number : {0, -1, 3, 4}) {
    const auto write = ErrorOf([&] { WriteNumberedRecord("USERS", number, rec, 52); });
    ASSERT_TRUE(write) << number;
    EXPECT_EQ(write->code, 63) << number;
    EXPECT_EQ(write->location, 52);
    const auto read = ErrorOf([&] { ReadNumberedRecord("USERS", number, back, 52); });
    ASSERT_TRUE(read) << number;
    EXPECT_EQ(read->code, 63) << number;
  }
  EXPECT_EQ(Read("users"), "1111new!3");
  const auto missing = ErrorOf([&] { WriteNumberedRecord("NONE", 1, rec, 52); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, 53);
  EXPECT_FALSE(std::filesystem::exists("NONE"));
  EXPECT_FALSE(std::filesystem::exists("none"));
  EXPECT_FALSE(std::filesystem::exists("NONE.LCK"));  // nor a lock file of its own
}

}  // namespace
}  // namespace gatehouse::testing
