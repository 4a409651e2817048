// The rules shared by the text drop files: line reading, number conversion,
// the missing-file check and the atomic write-back.
#include "dropfile/textfile.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "base/errors.h"
#include "door/startup.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"

namespace gatehouse::testing {
namespace {

// A DoorTest that runs in a fresh temporary directory.
class TextFileTest : public DoorTest, protected ScratchDir {
 protected:
  TextFileTest() : ScratchDir("textfile-test") {}
};

std::vector<std::string> All(const DropLines& lines) {
  std::vector<std::string> out;
  for (int n = 1; n <= lines.count(); ++n) out.push_back(lines[n]);
  return out;
}

TEST_F(TextFileTest, LinesEndAtLfOrCrLfAndAreTrimmed) {
  struct Case {
    const char* content;
    int max_lines;
    bool trim;
    std::vector<std::string> want;
  } cases[] = {
      {"a\r\nb\r\n", 10, true, {"a", "b"}},
      {"a\nb\n", 10, true, {"a", "b"}},
      {"a\r\nb\nc", 10, true, {"a", "b", "c"}},         // mixed ends, last line without end
      {"  x  \r\n\r\n y\n", 10, true, {"x", "", "y"}},  // blanks at both ends, empty line kept
      {"  x  \r\n y\n", 10, false, {"  x  ", " y"}},    // kept as read
      {"1\n2\n3\n4\n", 2, true, {"1", "2"}},            // extra lines ignored
      {"1\r\n2\r\n\x1a", 10, true, {"1", "2"}},         // DOS end-of-file mark
      {"", 10, true, {}},
  };
  for (const Case& c : cases) {
    Write("DROP.TXT", c.content);
    const DropLines lines("DROP.TXT", c.max_lines, c.trim, 30);
    EXPECT_EQ(All(lines), c.want) << Visible(c.content);
  }
}

TEST_F(TextFileTest, MissingLinesReadEmpty) {
  Write("DROP.TXT", "one\r\n");
  const DropLines lines("DROP.TXT", 52, true, 30);
  EXPECT_EQ(lines[1], "one");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[52], "");
  EXPECT_EQ(lines[0], "");
}

TEST_F(TextFileTest, DosNamesFindLowerCaseFiles) {
  std::filesystem::create_directory("node1");
  Write("node1/door.sys", "COM1:\n");
  const DropLines lines("NODE1\\DOOR.SYS", 52, true, 30);
  EXPECT_EQ(lines[1], "COM1:");
}

TEST(NumberConversion, RoundsHalfToEvenAndSkipsBlanks) {
  struct Case {
    const char* text;
    int want;
  } cases[] = {
      {"12.5", 12},     {"13.5", 14},       {"-2.5", -2},         {"-3.5", -4},
      {"12.51", 13},    {"0.5", 0},         {" 1 2", 12},         {"abc", 0},
      {"", 0},          {"+7", 7},          {"42abc", 42},        {"- 5", -5},
      {"3.49", 3},      {".5", 0},          {"1.5", 2},           {"007", 7},
      {"32767", 32767}, {"-32768", -32768}, {"-32768.5", -32768}, {"COM1:", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInt(c.text), c.want) << c.text;
}

// Boards write 4294967295 for "unlimited" and 57600 into 16-bit fields:
// the value takes the nearest end of the field's range.
TEST(NumberConversion, OutOfRangeTakesTheNearestValueInRange) {
  struct Case {
    const char* text;
    long as_int;
    long as_long;
  } cases[] = {
      {"40000", 32767, 40000},
      {"57600", 32767, 57600},
      {"32767.5", 32767, 32768},
      {"-32769", -32768, -32769},
      {"4294967295", 32767, INT32_MAX},
      {"-2147483649", -32768, INT32_MIN},
      {"99999999999999999999999", 32767, INT32_MAX},
      {"-99999999999999999999999", -32768, INT32_MIN},
      {"2147483647", 32767, INT32_MAX},
      {"-2147483648", -32768, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToInt(c.text), c.as_int) << c.text;
    EXPECT_EQ(ToLong(c.text), c.as_long) << c.text;
  }
}

TEST(NumberConversion, PortAndClockTexts) {
  EXPECT_EQ(PortNumber("COM2:"), 2);
  EXPECT_EQ(PortNumber("COM0"), 0);
  EXPECT_EQ(PortNumber("COM15:"), 15);
  EXPECT_EQ(PortNumber("CO"), 0);
  // A bare number is the port; words for the board's own console are none.
  EXPECT_EQ(PortNumber("1"), 1);
  EXPECT_EQ(PortNumber("12"), 12);
  EXPECT_EQ(PortNumber("0"), 0);
  EXPECT_EQ(PortNumber("LOCAL"), 0);
  EXPECT_EQ(PortNumber("KB"), 0);
  EXPECT_EQ(PortNumber("COM0:"), 0);
  EXPECT_EQ(HhMmToMinutes("18:07"), 18 * 60 + 7);
  EXPECT_EQ(HhMmToMinutes("00:00"), 0);
  EXPECT_EQ(HhMmToMinutes("9:5"), 9 * 60);  // the last two characters ":5" are no number
  EXPECT_EQ(Decimal(-12), "-12");
  EXPECT_EQ(WithSignSpace(12), " 12");
  EXPECT_EQ(WithSignSpace(-12), "-12");
}

TEST_F(TextFileTest, ClockTextsComeFromThePlatformClock) {
  platform.sim().Set(DateTime{2004, 3, 7, 9, 5, 59});
  EXPECT_EQ(TimeNowHhMm(), "09:05");
  EXPECT_EQ(TodayMmDdYy(), "03-07-04");
}

TEST_F(TextFileTest, CheckDropFileReturnsWhenTheFileOpens) {
  Write("door.sys", "x\r\n");
  CheckDropFile("DOOR.SYS", 30);
  EXPECT_EQ(screen().Bells(), 0);
}

// A board's path here may be longer than any DOS name; all of it counts.
TEST_F(TextFileTest, CheckDropFileTakesTheWholeOfALongPath) {
  const std::string node = "node1/" + std::string(90, 'd');
  std::filesystem::create_directories(node);
  Write(node + "/door.sys", "COM1:\r\n");
  const std::string path = UpperCase(node) + "\\DOOR.SYS";
  ASSERT_GT(path.size(), 79u);
  CheckDropFile(path, 30);
  EXPECT_EQ(screen().Bells(), 0);
  EXPECT_EQ(DropLines(path, 52, true, 30)[1], "COM1:");
}

TEST_F(TextFileTest, CheckDropFileGoesToTheTrapAndStartUpShowsTheError) {
  const PcScreen before = screen();
  try {
    CheckDropFile("NOPE\\DOOR.SYS", 30);
    FAIL() << "returned";
  } catch (const DropFileUnreadable& e) {
    EXPECT_EQ(e.code, 53);
    EXPECT_EQ(e.location, 30);
  }
  EXPECT_TRUE(screen() == before);
  EXPECT_EQ(platform.sim().MonotonicMs(), 0);

  screen().Write("old text");
  Session().DropFilePath = "NOPE\\DOOR.SYS";
  try {
    ReadDropFileAtStartup(kDoorSys);
    FAIL() << "returned";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code, 53);
    EXPECT_EQ(e.location, 30);
  }
  EXPECT_EQ(screen().Bells(), 1);
  EXPECT_EQ(screen().RowText(1).find("old text"), std::string::npos);
  EXPECT_EQ(screen().RowText(19).substr(19, 27), "Error reading System File!!");
  EXPECT_EQ(screen().At(19, 20).attr, 0x0C);  // light red on black
  EXPECT_EQ(caller().sent, "");
  EXPECT_GE(platform.sim().MonotonicMs(), Sec(4));
}

TEST_F(TextFileTest, ALocalKeyEndsTheErrorWaitEarly) {
  local().KeyAt(Sec(1), " ");
  Session().DropFilePath = "MISSING\\DOOR.SYS";
  EXPECT_THROW(ReadDropFileAtStartup(kDoorSys), DoorError);
  EXPECT_LT(platform.sim().MonotonicMs(), Sec(4));
}

TEST_F(TextFileTest, WriteReplacesTheFileUnderAnyCaseAndKeepsItsMode) {
  Write("door.sys", "old\r\n");
  ASSERT_EQ(chmod("door.sys", 0600), 0);
  WriteDropLines("DOOR.SYS", {"COM1:", "", "last"}, 30);
  EXPECT_EQ(Read("door.sys"), "COM1:\r\n\r\nlast\r\n");
  EXPECT_FALSE(std::filesystem::exists("DOOR.SYS"));
  struct stat st {};
  ASSERT_EQ(stat("door.sys", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the file itself is left behind.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(TextFileTest, WriteFailureIsADoorErrorAndLeavesNothing) {
  Write("plain", "not a directory");
  try {
    WriteDropLines("PLAIN\\DOOR.SYS", {"x"}, 30);
    FAIL() << "wrote";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.location, 30);
    EXPECT_NE(e.code, 0);
  }
  EXPECT_EQ(Read("plain"), "not a directory");
}

}  // namespace
}  // namespace gatehouse::testing
