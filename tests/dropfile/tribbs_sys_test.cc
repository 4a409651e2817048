// TRIBBS.SYS: the 18-line table, kept as read except the trimmed lines.
#include "dropfile/tribbs_sys.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/errors.h"
#include "dropfile/getsys.h"
#include "dropfile/putsys.h"
#include "dropfile/reader_failures.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"
#include "support/text_lines.h"

namespace gatehouse::testing {
namespace {

// A board's TRIBBS.SYS, line 1 first.
std::vector<std::string> BoardLines() {
  return {"17",                 // 1
          "JOHN Q SMITH",       // 2
          "SECRET",             // 3
          "110",                // 4
          "N",                  // 5
          "Y",                  // 6
          "60",                 // 7
          "413-555-0100",       // 8
          "SPRINGFIELD, MA",    // 9
          "01/01/70",           // 10
          "2",                  // 11
          "1",                  // 12
          "19200",              // 13
          "38400",              // 14
          "N81",                // 15
          "Y",                  // 16
          "The Example Board",  // 17
          "Pat Sysop"};         // 18
}

class TribbsSysTest : public DoorTest, protected ScratchDir {
 protected:
  TribbsSysTest() : ScratchDir("tribbs-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    s().DropFilePath = "TRIBBS.SYS";
  }
  // A fresh session reading `lines` from tribbs.sys; the lines written back.
  std::vector<std::string> RoundTrip(const std::vector<std::string>& lines) {
    ResetSession();
    s().DropFilePath = "TRIBBS.SYS";
    Write("tribbs.sys", Joined(lines, "\r\n"));
    ReadDropFile(kTribbsSys);
    s().TimeLeft = s().StartTimeLeft;
    WriteDropFile(kTribbsSys);
    return CrLfLines(Read("tribbs.sys"));
  }
};

TEST_F(TribbsSysTest, ReadsTheFieldsOfTheTable) {
  platform.sim().Set(DateTime{1993, 12, 10, 18, 7, 45});
  s().SysopName = "Pat Sysop-from-config";
  Write("tribbs.sys", Joined(BoardLines(), "\n"));  // LF-only, as Linux boards write it
  ReadDropFile(kTribbsSys);
  EXPECT_EQ(s().DropFileType, 10);
  EXPECT_EQ(s().UserRecord, 17);
  EXPECT_EQ(s().UserName, "JOHN Q SMITH");
  EXPECT_EQ(s().FirstName, "JOHN");
  EXPECT_EQ(s().Password, "SECRET");
  EXPECT_EQ(s().SecurityLevel, 110);
  EXPECT_EQ(s().ExpertMode, "N");
  EXPECT_EQ(s().AnsiOn, -1);
  EXPECT_EQ(s().ColorOn, 0);  // ANSI, but no word about colour
  EXPECT_EQ(s().StartTimeLeft, 60);
  EXPECT_EQ(s().HomePhone, "413-555-0100");
  EXPECT_EQ(s().UserCity, "SPRINGFIELD, MA");
  EXPECT_EQ(s().BirthDate, "01/01/70");
  EXPECT_EQ(s().NodeNumber, 2);
  EXPECT_EQ(s().ComPort, 1);
  EXPECT_EQ(s().BaudRate, "19200");
  EXPECT_EQ(s().PortSpeed, "38400");
  EXPECT_EQ(s().ErrorCorrected, -1);
  EXPECT_EQ(s().BoardName, "The Example Board");
  EXPECT_EQ(s().SysopName, "Pat Sysop");
  // What the format does not carry.
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(s().LogonTime, "18:07");
  EXPECT_EQ(s().LogonMinute, 18 * 60 + 7);
  EXPECT_EQ(s().TimesOn, 1);
  EXPECT_EQ(s().LastCallDate, "01-01-80");
}

TEST_F(TribbsSysTest, WritesEveryLineBackWithTheTimeLeftNow) {
  Write("tribbs.sys", Joined(BoardLines(), "\n"));
  ASSERT_EQ(chmod("tribbs.sys", 0640), 0);
  ReadDropFile(kTribbsSys);
  s().TimeLeft = 48;
  WriteDropFile(kTribbsSys);
  std::vector<std::string> want = BoardLines();
  want[6] = "48";
  EXPECT_EQ(CrLfLines(Read("tribbs.sys")), want);
  // The board's lower-case file was replaced, not joined by a twin.
  EXPECT_FALSE(std::filesystem::exists("TRIBBS.SYS"));
  struct stat st {};
  ASSERT_EQ(stat("tribbs.sys", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(TribbsSysTest, LinesKeepTheirBlanksUnlessTrimmed) {
  std::vector<std::string> lines = BoardLines();
  lines[1] = "JOHN Q SMITH   ";  // kept, and written back so
  lines[8] = "  SPRINGFIELD ";   // kept
  lines[4] = "  N  ";            // expert mode: trimmed
  lines[5] = " Y ";              // ANSI: the trimmed line decides
  lines[15] = "Y  ";             // error correction: likewise
  lines[17] = "  Pat Sysop  ";   // sysop's name: trimmed
  const std::vector<std::string> out = RoundTrip(lines);
  EXPECT_EQ(s().UserName, "JOHN Q SMITH   ");
  EXPECT_EQ(s().UserCity, "  SPRINGFIELD ");
  EXPECT_EQ(s().ExpertMode, "N");
  EXPECT_EQ(s().AnsiOn, -1);
  EXPECT_EQ(s().ErrorCorrected, -1);
  EXPECT_EQ(s().SysopName, "Pat Sysop");
  ASSERT_EQ(out.size(), 18u);
  EXPECT_EQ(out[1], "JOHN Q SMITH   ");
  EXPECT_EQ(out[8], "  SPRINGFIELD ");
  EXPECT_EQ(out, lines);  // every line as the board wrote it
}

TEST_F(TribbsSysTest, FlagsAndTheFirstName) {
  struct Case {
    const char* name;
    const char* ansi;
    const char* corrected;
    const char* first;
    int ansi_on, corrected_on;
  } cases[] = {
      {"JOHN Q SMITH", "Y", "Y", "JOHN", -1, -1},
      {"SYSOP", "N", "N", "", 0, 0},
      {" JOHN", "y", "YES", "", 0, 0},  // only "Y" counts
      {"ANN LEE", "", "", "ANN", 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[1] = c.name;
    lines[5] = c.ansi;
    lines[15] = c.corrected;
    const std::vector<std::string> out = RoundTrip(lines);
    EXPECT_EQ(s().FirstName, c.first) << c.name;
    EXPECT_EQ(s().AnsiOn, c.ansi_on) << c.ansi;
    EXPECT_EQ(s().ErrorCorrected, c.corrected_on) << c.corrected;
    EXPECT_EQ(out[5], c.ansi);  // as read while the door leaves them alone
    EXPECT_EQ(out[15], c.corrected);
  }
  // The caller's terminal answered the door's ANSI query: line 6 says so.
  s().AnsiOn = -1;
  WriteDropFile(kTribbsSys);
  EXPECT_EQ(CrLfLines(Read("tribbs.sys"))[5], "Y");
}

TEST_F(TribbsSysTest, ZeroSpeedsMeanLocalAndTheSameSpeed) {
  struct Case {
    const char* line13;
    const char* line14;
    const char* baud;
    const char* port_speed;
    const char* out13;
    const char* out14;
  } cases[] = {
      {"0", "0", "LOCAL", "LOCAL", "0", "0"},
      {"19200", "38400", "19200", "38400", "19200", "38400"},
      {"0", "38400", "LOCAL", "38400", "0", "38400"},
      {"9600", "0", "9600", "9600", "9600", "0"},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[12] = c.line13;
    lines[13] = c.line14;
    const std::vector<std::string> out = RoundTrip(lines);
    EXPECT_EQ(s().BaudRate, c.baud) << c.line13 << "/" << c.line14;
    EXPECT_EQ(s().PortSpeed, c.port_speed) << c.line13 << "/" << c.line14;
    ASSERT_EQ(out.size(), 18u);
    EXPECT_EQ(out[12], c.out13) << c.line13 << "/" << c.line14;
    EXPECT_EQ(out[13], c.out14) << c.line13 << "/" << c.line14;
  }
}

TEST_F(TribbsSysTest, ShortAndLongFilesAreWrittenBackWithEighteenLines) {
  std::vector<std::string> lines = BoardLines();
  lines.resize(7);
  Write("tribbs.sys", Joined({lines.begin(), lines.end() - 1}, "\r\n") + "60");
  ReadDropFile(kTribbsSys);
  EXPECT_EQ(s().StartTimeLeft, 60);
  EXPECT_EQ(s().NodeNumber, 0);
  EXPECT_EQ(s().BaudRate, "");
  s().TimeLeft = 60;
  WriteDropFile(kTribbsSys);
  std::vector<std::string> want = lines;
  want.resize(18);
  EXPECT_EQ(CrLfLines(Read("tribbs.sys")), want);

  lines = BoardLines();
  lines.push_back("19");
  EXPECT_EQ(RoundTrip(lines).size(), 18u);
}

TEST_F(TribbsSysTest, ReaderFailuresGoToTheTrapAtLine73) {
  ExpectReaderFailures(
      kTribbsSys, "tribbs.sys", "TRIBBS.SYS", BoardLines(), 73,
      {
          {0, "", 53}, {-1, "", 62}, {-7, "", 62},  // cut off before the minutes left
      });
}

TEST_F(TribbsSysTest, NumbersBeyondTheirFieldsSaturateAndGoBackAsWritten) {
  std::vector<std::string> lines = BoardLines();
  lines[0] = "40000";       // user record: an int
  lines[3] = "9999999999";  // security level: a long
  lines[6] = " -32769 ";    // minutes left, blanks around it
  const std::vector<std::string> out = RoundTrip(lines);
  EXPECT_EQ(s().UserRecord, 32767);
  EXPECT_EQ(s().SecurityLevel, INT32_MAX);
  EXPECT_EQ(s().StartTimeLeft, -32768);
  EXPECT_EQ(out, lines);
  lines[6] = "0";  // no time left: what the door has left is 0
  s().TimeLeft = 0;
  WriteDropFile(kTribbsSys);
  EXPECT_EQ(CrLfLines(Read("tribbs.sys")), lines);
}

}  // namespace
}  // namespace gatehouse::testing
