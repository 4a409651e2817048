// USERINFO.DAT: the 19-line table read over the DOOR.SYS beside it and
// written back on its own.
#include "dropfile/userinfo_dat.h"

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

// A board's USERINFO.DAT, line 1 first.
std::vector<std::string> BoardLines() {
  return {"JOHN Q SMITH",     // 1
          "14400",            // 2
          "1",                // 3
          "Y",                // 4
          "Y",                // 5
          "09:15  12-10-93",  // 6
          "0",                // 7
          "60",               // 8
          "ABC",              // 9
          "4",                // 10
          "2",                // 11
          "main",             // 12
          "7",                // 13
          "x",                // 14
          "JQS",              // 15
          "text",             // 16
          "100000",           // 17
          "200000",           // 18
          "12/01/93"};        // 19
}

// The DOOR.SYS the board wrote beside it: a local port, 126 minutes, a
// logon at 08:00.
std::vector<std::string> DoorSysLines() {
  std::vector<std::string> lines(52);
  lines[0] = "COM0:";
  lines[1] = "2400";
  lines[9] = "JOHN SMITH";
  lines[18] = "126";
  lines[35] = "JOHNNY";
  lines[37] = "N";
  lines[42] = "01/01/93";
  lines[43] = "08:00";
  return lines;
}

class UserinfoDatTest : public DoorTest, protected ScratchDir {
 protected:
  UserinfoDatTest() : ScratchDir("userinfo-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    s().DropFilePath = "USERINFO.DAT";
  }
  // A fresh session reading `lines` from userinfo.dat; the lines written
  // back.
  std::vector<std::string> RoundTrip(const std::vector<std::string>& lines) {
    ResetSession();
    s().DropFilePath = "USERINFO.DAT";
    Write("userinfo.dat", Joined(lines, "\r\n"));
    ReadDropFile(kUserinfoDat);
    s().TimeLeft = s().StartTimeLeft;
    WriteDropFile(kUserinfoDat);
    return CrLfLines(Read("userinfo.dat"));
  }
};

TEST_F(UserinfoDatTest, ReadsTheFieldsOfTheTable) {
  Write("userinfo.dat", Joined(BoardLines(), "\n"));  // LF-only, as Linux boards write it
  ReadDropFile(kUserinfoDat);
  EXPECT_EQ(s().DropFileType, 8);
  EXPECT_EQ(s().UserName, "JOHN Q SMITH");
  EXPECT_EQ(s().BaudRate, "14400");
  EXPECT_EQ(s().ErrorCorrected, 1);
  EXPECT_EQ(s().LogonTime, "09:15");
  EXPECT_EQ(s().LogonMinute, 9 * 60 + 15);
  EXPECT_EQ(s().StartTimeLeft, 60);
  EXPECT_EQ(s().UserAlias, "JQS");
  EXPECT_EQ(s().LastScanDate, "12/01/93");
}

TEST_F(UserinfoDatTest, OverridesTheDoorSysBesideItAndLeavesThatFileAlone) {
  const std::string door_sys = Joined(DoorSysLines(), "\r\n");
  Write("door.sys", door_sys);
  Write("userinfo.dat", Joined(BoardLines(), "\r\n"));
  s().DropFilePath = "DOOR.SYS";
  ReadDropFile(kDoorSys);
  EXPECT_EQ(s().BaudRate, "LOCAL");  // COM0: on the DOOR.SYS
  s().DropFilePath = "USERINFO.DAT";
  ReadDropFile(kUserinfoDat);
  EXPECT_EQ(s().DropFileType, 8);
  EXPECT_EQ(s().BaudRate, "14400");  // the call is no longer local
  EXPECT_EQ(s().UserName, "JOHN Q SMITH");
  EXPECT_EQ(s().UserAlias, "JQS");
  EXPECT_EQ(s().StartTimeLeft, 60);
  EXPECT_EQ(s().LogonTime, "09:15");
  EXPECT_EQ(s().ErrorCorrected, 1);
  EXPECT_EQ(s().LastScanDate, "12/01/93");
  EXPECT_EQ(s().NodeNumber, 0);  // what the DOOR.SYS gave stays
  EXPECT_EQ(s().LocalDisplay, 0);

  ASSERT_EQ(chmod("userinfo.dat", 0640), 0);
  s().TimeLeft = 52;
  WriteDropFile(kUserinfoDat);
  std::vector<std::string> want = BoardLines();
  want[7] = "52";
  EXPECT_EQ(CrLfLines(Read("userinfo.dat")), want);
  EXPECT_EQ(Read("door.sys"), door_sys);
  EXPECT_FALSE(std::filesystem::exists("USERINFO.DAT"));
  struct stat st {};
  ASSERT_EQ(stat("userinfo.dat", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(UserinfoDatTest, LinesGoBackAsTheBoardWroteThem) {
  std::vector<std::string> lines = BoardLines();
  lines[4] = "y";  // only "Y" counts
  lines[9] = "3.5";
  lines[14] = "  JQS  ";  // surrounding blanks dropped from the value
  lines[18] = "  12/01/93  ";
  lines[7] = "060";
  lines[16] = "4294967295";
  const std::vector<std::string> out = RoundTrip(lines);
  EXPECT_EQ(s().ErrorCorrected, 0);
  EXPECT_EQ(s().UserAlias, "JQS");
  EXPECT_EQ(s().LastScanDate, "12/01/93");
  EXPECT_EQ(out, lines);
}

TEST_F(UserinfoDatTest, ShortAndLongFilesAreWrittenBackWithNineteenLines) {
  std::vector<std::string> lines = BoardLines();
  lines.resize(8);
  Write("userinfo.dat", Joined({lines.begin(), lines.end() - 1}, "\n") + "60");
  ReadDropFile(kUserinfoDat);
  EXPECT_EQ(s().ErrorCorrected, 1);
  EXPECT_EQ(s().StartTimeLeft, 60);
  EXPECT_EQ(s().UserAlias, "");
  s().TimeLeft = 55;
  WriteDropFile(kUserinfoDat);
  std::vector<std::string> want = lines;
  want.resize(19);
  want[7] = "55";
  EXPECT_EQ(CrLfLines(Read("userinfo.dat")), want);

  lines = BoardLines();
  lines.push_back("20");
  EXPECT_EQ(RoundTrip(lines).size(), 19u);
}

TEST_F(UserinfoDatTest, ReaderFailuresGoToTheTrapAtLine75) {
  ExpectReaderFailures(
      kUserinfoDat, "userinfo.dat", "USERINFO.DAT", BoardLines(), 75,
      {
          {0, "", 53}, {-1, "", 62}, {-8, "", 62},  // cut off before the minutes left
      });
}

}  // namespace
}  // namespace gatehouse::testing
