// DOOR.SYS: the 52-line table read into the session, and the board's lines
// written back with only the managed ones changed.
#include "dropfile/door_sys.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/errors.h"
#include "dropfile/getsys.h"
#include "dropfile/putsys.h"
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
  // Reads `lines` as door.sys (LF ends, as Linux boards write) into a fresh
  // session.
  void ReadLines(const std::vector<std::string>& lines) {
    ResetSession();
    s().DropFilePath = "DOOR.SYS";
    Write("door.sys", Joined(lines, "\n"));
    ReadDropFile(kDoorSys);
  }
  // Writes the session back; the lines written.
  std::vector<std::string> WrittenBack() {
    EXPECT_TRUE(WriteDropFile(s().DropFileType));
    return CrLfLines(Read("door.sys"));
  }
  // Reads `lines` and writes them back with the time left as read.
  std::vector<std::string> RoundTrip(const std::vector<std::string>& lines) {
    ReadLines(lines);
    s().TimeLeft = s().StartTimeLeft;
    return WrittenBack();
  }
};

TEST_F(DoorSysTest, ReadsTheFieldsOfTheTable) {
  ReadLines(BoardLines());
  EXPECT_EQ(s().DropFileType, 3);
  EXPECT_EQ(s().ComPortText, "COM2:");
  EXPECT_EQ(s().ComPort, 2);
  EXPECT_EQ(s().BaudRate, "19200");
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
  EXPECT_EQ(s().StartTimeLeft, 126);
  EXPECT_EQ(s().ColorOn, -1);
  EXPECT_EQ(s().PageLength, 24);
  EXPECT_EQ(s().UserRecord, 17);
  EXPECT_EQ(s().DailyDownloadLimitK, 2048);
  EXPECT_EQ(s().UserAlias, "JQS");
  EXPECT_EQ(s().ErrorCorrected, 1);
  EXPECT_EQ(s().LogonTime, "09:15");
  EXPECT_EQ(s().LogonMinute, 9 * 60 + 15);
  EXPECT_EQ(s().FilesDownloadedToday, 1);
  EXPECT_EQ(s().DownloadK, 900);
  EXPECT_EQ(s().UserComment, "a comment");
  EXPECT_EQ(s().MessagesLeft, 12);
}

// Lines the door does not manage go back byte for byte, blanks, leading
// zeros and all; the time left and the date reshaped as MM-DD-YY are the
// only lines changed.
TEST_F(DoorSysTest, WritesTheBoardsLinesBackWithTheTimeLeftNow) {
  std::vector<std::string> lines = BoardLines();
  lines[10] = "SPRINGFIELD, MA  ";  // trailing blanks
  lines[27] = "0005";               // leading zeros
  lines[34] = "  Pat Sysop";
  Write("door.sys", Joined(lines, "\r\n"));
  ASSERT_EQ(chmod("door.sys", 0640), 0);
  ReadDropFile(kDoorSys);
  EXPECT_EQ(s().UserCity, "SPRINGFIELD, MA");
  s().TimeLeft = 116;
  const std::vector<std::string> out = WrittenBack();

  std::vector<std::string> want = lines;
  want[16] = "03-14-88";
  want[18] = "116";  // line 18, the seconds, stays as the board wrote it
  EXPECT_EQ(out, want);
  // The board's lower-case file was replaced, not joined by a twin.
  EXPECT_FALSE(std::filesystem::exists("DOOR.SYS"));
  struct stat st {};
  ASSERT_EQ(stat("door.sys", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A managed line keeps the board's text while the door leaves its value
// alone, and takes the door's form once the value changes.
TEST_F(DoorSysTest, ManagedLinesChangeOnlyWithTheirValues) {
  std::vector<std::string> lines = BoardLines();
  lines[6] = "n";      // printer: only "Y" is on
  lines[8] = " N ";    // caller alarm
  lines[14] = "0110";  // security level
  lines[18] = "0126";  // minutes left
  std::vector<std::string> out = RoundTrip(lines);
  EXPECT_EQ(out[6], "n");
  EXPECT_EQ(out[8], " N ");
  EXPECT_EQ(out[14], "0110");
  EXPECT_EQ(out[18], "0126");

  // The sysop's keys: printer and alarm on, display off, level up one.
  ReadLines(lines);
  s().TimeLeft = 120;
  s().PrinterOn = -1;
  s().CallerAlarm = -1;
  s().LocalDisplay = 0;
  s().SecurityLevel = 111;
  out = WrittenBack();
  EXPECT_EQ(out[5], "N");
  EXPECT_EQ(out[6], "Y");
  EXPECT_EQ(out[7], "Y");  // page bell: as the board wrote it
  EXPECT_EQ(out[8], "Y");
  EXPECT_EQ(out[14], "111");
  EXPECT_EQ(out[18], "120");
}

// "Unlimited" as boards write it: the field holds as much as it can and the
// line goes back as written while the door does not change the value.
TEST_F(DoorSysTest, NumbersBeyondTheirFieldsSaturateAndGoBackAsWritten) {
  std::vector<std::string> lines = BoardLines();
  lines[1] = "57600";
  lines[14] = "4294967295";  // security level, a long
  lines[15] = "70000";       // calls, an int
  lines[18] = "99999";       // minutes left
  lines[45] = "32768";       // files a day
  lines[30] = "4294967295";  // daily download limit
  ReadLines(lines);
  EXPECT_EQ(s().BaudRate, "57600");
  EXPECT_EQ(s().SecurityLevel, INT32_MAX);
  EXPECT_EQ(s().TimesOn, 32767);
  EXPECT_EQ(s().StartTimeLeft, 32767);
  EXPECT_EQ(s().DailyDownloadLimitK, INT32_MAX);

  s().TimeLeft = 32767;  // nothing spent yet
  std::vector<std::string> want = lines;
  want[16] = "03-14-88";
  EXPECT_EQ(WrittenBack(), want);

  s().TimeLeft = 32765;  // two minutes in the door
  want[18] = "32765";
  EXPECT_EQ(WrittenBack(), want);
}

TEST_F(DoorSysTest, APortOutsideOneToFifteenMakesTheCallLocal) {
  struct Case {
    const char* line1;
    int port;
    const char* baud;
  } cases[] = {
      {"COM0:", 0, "LOCAL"}, {"COM16:", 0, "LOCAL"}, {"", 0, "LOCAL"},      {"0", 0, "LOCAL"},
      {"LOCAL", 0, "LOCAL"}, {"KB", 0, "LOCAL"},     {"COM1:", 1, "19200"}, {"COM15", 15, "19200"},
      {"1", 1, "19200"},     {"2", 2, "19200"},
  };
  for (const Case& c : cases) {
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

TEST_F(DoorSysTest, TheCountOfLinesWrittenBackFollowsLines33And34) {
  const std::vector<std::string> lines = BoardLines();
  struct Case {
    const char* what;
    std::vector<std::string> file;
    std::size_t want;
  } cases[] = {
      {"31 lines: line 32 written empty", {lines.begin(), lines.begin() + 31}, 32},
      {"32 lines", {lines.begin(), lines.begin() + 32}, 32},
      {"52 lines", lines, 52},
      {"59 lines: the extra ones are dropped", lines, 52},
  };
  cases[3].file.insert(cases[3].file.end(), 7, "extra");
  for (const Case& c : cases) {
    const std::vector<std::string> out = RoundTrip(c.file);
    ASSERT_EQ(out.size(), c.want) << c.what;
    for (std::size_t i = 0; i < c.want; ++i) {
      const std::string board = i < c.file.size() ? c.file[i] : "";
      if (i != 16) {
        EXPECT_EQ(out[i], board) << c.what << ", line " << i + 1;
      }
    }
  }

  std::vector<std::string> no33 = lines;
  no33[32] = "";
  EXPECT_EQ(RoundTrip(no33).size(), 32u);
  std::vector<std::string> no34 = lines;
  no34[33] = "";
  const std::vector<std::string> out = RoundTrip(no34);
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
  ReadDropFile(kDoorSys);
  EXPECT_EQ(s().NodeNumber, 0);
  EXPECT_EQ(s().LastScanDate, "tail");
  EXPECT_EQ(s().LogonTime, "18:07");
  EXPECT_EQ(s().LogonMinute, 18 * 60 + 7);
  s().TimeLeft = 126;
  const std::vector<std::string> out = WrittenBack();
  ASSERT_EQ(out.size(), 52u);
  EXPECT_EQ(out[3], "");
  EXPECT_EQ(out[42], "  tail  ");
  EXPECT_EQ(out[43], "");  // the board wrote no logon time
  EXPECT_EQ(out[51], "");
}

TEST_F(DoorSysTest, TheLastCallDateIsWrittenAsMmDdYy) {
  struct Case {
    const char* line17;
    const char* date;
  } cases[] = {
      {"03/14/88", "03-14-88"},
      {"03/14/1988", "03-14-88"},
      {"03-14-88", "03-14-88"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[16] = c.line17;
    const std::vector<std::string> out = RoundTrip(lines);
    EXPECT_EQ(s().LastCallDate, c.date) << c.line17;
    EXPECT_EQ(out[16], c.date) << c.line17;
  }
}

TEST_F(DoorSysTest, FlagsAndTrimmedValues) {
  std::vector<std::string> lines = BoardLines();
  lines[5] = "y";         // only "Y" counts as on
  lines[9] = "  JOHN  ";  // surrounding blanks dropped
  lines[19] = "NG";       // not graphics
  lines[37] = "N";
  ReadLines(lines);
  EXPECT_EQ(s().LocalDisplay, 0);
  EXPECT_EQ(s().UserName, "JOHN");
  EXPECT_EQ(s().ColorOn, 0);
  EXPECT_EQ(s().ErrorCorrected, 0);
}

// A board's file the door cannot run on is refused at line 30 and left as
// it was: missing, empty, or cut off before line 19, the minutes left.
TEST_F(DoorSysTest, ReaderFailuresGoToTheTrapAtLine30) {
  ExpectReaderFailures(kDoorSys, "door.sys", "DOOR.SYS", BoardLines(), 30,
                       {
                           {0, "", 53},
                           {-1, "", 62},
                           {-4, "", 62},
                           {-19, "", 62},
                           {-19, "\x1a", 62},  // the end of the text after line 18
                       });
  // Cut inside line 19: the line is there, and the call can run.
  const std::vector<std::string> lines = BoardLines();
  Write("door.sys", Joined({lines.begin(), lines.begin() + 18}, "\n") + "12");
  ResetSession();
  s().DropFilePath = "DOOR.SYS";
  ReadDropFile(kDoorSys);
  EXPECT_EQ(s().StartTimeLeft, 12);
}

}  // namespace
}  // namespace gatehouse::testing
