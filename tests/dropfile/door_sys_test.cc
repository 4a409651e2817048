// DOOR.SYS: the 52-line table read into the session and written back.
#include "dropfile/door_sys.h"

#include <sys/stat.h>

#include <filesystem>

#include "door/errors.h"
#include "dropfile/reader_failures.h"
#include "dropfile/textfile.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"
#include "support/text_lines.h"

namespace gatehouse::testing {
namespace {

// A board's DOOR.SYS, line 1 first.
std::vector<std::string> BoardLines() {
  return {"COM2:",
          "19200",
          "8",
          "3",
          "38400",
          "Y",
          "N",
          "Y",
          "N",
          "JOHN Q SMITH",
          "SPRINGFIELD, MA",
          "413-555-0100",
          "413-555-0101",
          "SECRET",
          "110",
          "42",
          "03/14/88",
          "7560",
          "126",
          "GR",
          "24",
          "N",
          "1,2,3",
          "2",
          "12/31/99",
          "17",
          "Z",
          "5",
          "9",
          "120",
          "2048",
          "01/01/70",
          "C:\\PCB",
          "C:\\PCB\\GEN",
          "Pat Sysop",
          "JQS",
          "00:00",
          "Y",
          "N",
          "N",
          "7",
          "0",
          "03/10/88",
          "09:15",
          "08:00",
          "10",
          "1",
          "100",
          "900",
          "a comment",
          "3",
          "12"};
}

class DoorSysTest : public DoorTest, protected ScratchDir {
 protected:
  DoorSysTest() : ScratchDir("doorsys-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    s().DropFilePath = "DOOR.SYS";
  }
  // Reads `lines` as door.sys and writes it back; the lines written.
  std::vector<std::string> RoundTrip(const std::vector<std::string>& lines) {
    Write("door.sys", Joined(lines, "\r\n"));
    ReadDoorSys();
    WriteDoorSys();
    return CrLfLines(Read("door.sys"));
  }
};

TEST_F(DoorSysTest, ReadsTheFieldsOfTheTable) {
  Write("door.sys", Joined(BoardLines(), "\n"));  // LF-only, as Linux boards write it
  ReadDoorSys();
  EXPECT_EQ(s().DropFileType, 3);
  EXPECT_EQ(s().ComPortText, "COM2:");
  EXPECT_EQ(s().ComPort, 2);
  EXPECT_EQ(s().BaudRate, "19200");
  EXPECT_EQ(s().DataBits, 8);
  EXPECT_EQ(s().NodeNumber, 3);
  EXPECT_EQ(s().PortSpeed, "38400");
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(s().PrinterOn, 0);
  EXPECT_EQ(s().PageBell, -1);
  EXPECT_EQ(s().CallerAlarm, 0);
  EXPECT_EQ(s().UserName, "JOHN Q SMITH");
  EXPECT_EQ(s().SecurityLevel, 110);
  EXPECT_EQ(s().TimesOn, 42);
  EXPECT_EQ(s().LastCallDate, "03-14-88");
  EXPECT_EQ(s().SecondsLeftText, "7560");
  EXPECT_EQ(s().StartTimeLeft, 126);
  EXPECT_EQ(s().ColorOn, -1);
  EXPECT_EQ(s().PageLength, 24);
  EXPECT_EQ(s().UserRecord, 17);
  EXPECT_EQ(s().DailyDownloadLimitK, 2048);
  EXPECT_EQ(s().MainDir, "C:\\PCB");
  EXPECT_EQ(s().GenDir, "C:\\PCB\\GEN");
  EXPECT_EQ(s().UserAlias, "JQS");
  EXPECT_EQ(s().ErrorCorrected, 1);
  EXPECT_EQ(s().DefaultColor, 7);
  EXPECT_EQ(s().LogonTime, "09:15");
  EXPECT_EQ(s().LogonMinute, 9 * 60 + 15);
  EXPECT_EQ(s().FilesDownloadedToday, 1);
  EXPECT_EQ(s().DownloadK, 900);
  EXPECT_EQ(s().UserComment, "a comment");
  EXPECT_EQ(s().MessagesLeft, 12);
}

TEST_F(DoorSysTest, WritesEveryLineBackWithTheTimeLeftNow) {
  Write("door.sys", Joined(BoardLines(), "\n"));
  ASSERT_EQ(chmod("door.sys", 0640), 0);
  ReadDoorSys();
  s().TimeLeft = 116;
  WriteDoorSys();

  std::vector<std::string> want = BoardLines();
  want[16] = "03-14-88";
  want[18] = "116";  // line 18, the seconds, stays as the board wrote it
  EXPECT_EQ(CrLfLines(Read("door.sys")), want);
  // The board's lower-case file was replaced, not joined by a twin.
  EXPECT_FALSE(std::filesystem::exists("DOOR.SYS"));
  struct stat st {};
  ASSERT_EQ(stat("door.sys", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(DoorSysTest, APortOutsideOneToFifteenMakesTheCallLocal) {
  struct Case {
    const char* line1;
    int port;
    const char* baud;
  } cases[] = {
      {"COM0:", 0, "LOCAL"}, {"COM16:", 0, "LOCAL"}, {"", 0, "LOCAL"},
      {"COM1:", 1, "19200"}, {"COM15", 15, "19200"},
  };
  for (const Case& c : cases) {
    ResetSession();
    s().DropFilePath = "DOOR.SYS";
    std::vector<std::string> lines = BoardLines();
    lines[0] = c.line1;
    const std::vector<std::string> out = RoundTrip(lines);
    EXPECT_EQ(s().ComPort, c.port) << c.line1;
    EXPECT_EQ(s().BaudRate, c.baud) << c.line1;
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], c.line1);  // written back as read
    EXPECT_EQ(out[1], "19200");  // the board's speed line, not "LOCAL"
  }
}

TEST_F(DoorSysTest, ShortFilesAreWrittenBackAsShort) {
  std::vector<std::string> lines = BoardLines();

  // 31 lines: line 32 is always written, empty.
  std::vector<std::string> short31(lines.begin(), lines.begin() + 31);
  std::vector<std::string> out = RoundTrip(short31);
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(out[31], "");

  // Line 33 empty: 32 lines, whatever follows it.
  ResetSession();
  s().DropFilePath = "DOOR.SYS";
  lines[32] = "";
  EXPECT_EQ(RoundTrip(lines).size(), 32u);

  // Line 34 empty: 33 lines.
  ResetSession();
  s().DropFilePath = "DOOR.SYS";
  lines = BoardLines();
  lines[33] = "";
  out = RoundTrip(lines);
  ASSERT_EQ(out.size(), 33u);
  EXPECT_EQ(out[32], "C:\\PCB");
}

TEST_F(DoorSysTest, MissingValuesAndALastLineWithoutEnd) {
  platform.sim().Set(DateTime{1993, 12, 10, 18, 7, 45});
  std::vector<std::string> lines = BoardLines();
  lines[3] = "";  // node number
  lines.resize(42);
  // No line 44 and a last line without CR LF.
  Write("door.sys", Joined(lines, "\r\n") + "  tail  ");
  ReadDoorSys();
  EXPECT_EQ(s().NodeNumber, 0);
  EXPECT_EQ(s().LastScanDate, "tail");
  EXPECT_EQ(s().LogonTime, "18:07");
  EXPECT_EQ(s().LogonMinute, 18 * 60 + 7);
  WriteDoorSys();
  const std::vector<std::string> out = CrLfLines(Read("door.sys"));
  ASSERT_EQ(out.size(), 52u);
  EXPECT_EQ(out[3], "0");
  EXPECT_EQ(out[42], "tail");
  EXPECT_EQ(out[43], "18:07");
  EXPECT_EQ(out[51], "0");
}

TEST_F(DoorSysTest, FlagsAndTrimmedLinesAreWrittenInTheirOwnForm) {
  std::vector<std::string> lines = BoardLines();
  lines[5] = "y";         // only "Y" counts as on
  lines[9] = "  JOHN  ";  // surrounding blanks dropped
  lines[19] = "NG";       // not graphics
  lines[37] = "N";
  const std::vector<std::string> out = RoundTrip(lines);
  EXPECT_EQ(s().LocalDisplay, 0);
  EXPECT_EQ(s().ColorOn, 0);
  EXPECT_EQ(s().ErrorCorrected, 0);
  EXPECT_EQ(out[5], "N");
  EXPECT_EQ(out[9], "JOHN");
  EXPECT_EQ(out[19], "NG");
  EXPECT_EQ(out[37], "N");

  s().Conference = "   4";
  s().LocalDisplay = -1;
  WriteDoorSys();
  const std::vector<std::string> again = CrLfLines(Read("door.sys"));
  EXPECT_EQ(again[23], "4");
  EXPECT_EQ(again[5], "Y");
}

TEST_F(DoorSysTest, ReaderFailuresGoToTheTrapAtLine30) {
  ExpectReaderFailures(ReadDoorSys, "door.sys", "DOOR.SYS", BoardLines(), 30,
                       {
                           {0, "", 53}, {16, "40000", 6},  // number of calls: an int
                       });
}

}  // namespace
}  // namespace gatehouse::testing
