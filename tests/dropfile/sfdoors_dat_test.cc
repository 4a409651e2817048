// SFDOORS.DAT: the 33-line table read into the session and written back.
#include "dropfile/sfdoors_dat.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/errors.h"
#include "dropfile/getsys.h"
#include "dropfile/putsys.h"
#include "dropfile/reader_failures.h"
#include "dropfile/textfile.h"
#include "screen/status.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"
#include "support/text_lines.h"

namespace gatehouse::testing {
namespace {

// A board's SFDOORS.DAT, line 1 first.
std::vector<std::string> BoardLines() {
  return {"17",               // 1  user record
          "JOHN Q SMITH",     // 2
          "SECRET",           // 3
          "JOHN",             // 4
          "19200",            // 5  connect speed
          "2",                // 6  COM port
          "60",               // 7  minutes left
          "1024",             // 8
          "C:\\SF\\TEXT",     // 9
          "TRUE",             // 10 ANSI
          "110",              // 11
          "5",                // 12
          "9",                // 13
          "90",               // 14 minutes allowed a day
          "34200",            // 15 logon at 9:30
          "70000",            // 16
          "FALSE",            // 17
          "TRUE",             // 18
          "C:\\SF\\MSG",      // 19
          "C:\\SF\\FILES",    // 20
          "TRUE",             // 21 error correction
          "FALSE",            // 22
          "0",                // 23
          "3",                // 24 node
          "-1",               // 25
          "2",                // 26
          "2048",             // 27
          "120",              // 28
          "300",              // 29
          "900",              // 30
          "413-555-0100",     // 31
          "SPRINGFIELD, MA",  // 32
          "-1"};              // 33 optional
}

class SfdoorsDatTest : public DoorTest, protected ScratchDir {
 protected:
  SfdoorsDatTest() : ScratchDir("sfdoors-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    s().DropFilePath = "SFDOORS.DAT";
  }
  // A fresh session reading `lines` from sfdoors.dat.
  void ReadLines(const std::vector<std::string>& lines) {
    ResetSession();
    s().DropFilePath = "SFDOORS.DAT";
    Write("sfdoors.dat", Joined(lines, "\r\n"));
    ReadDropFile(kSfdoorsDat);
  }
  // Reads `lines` and writes them back; the lines written.
  std::vector<std::string> RoundTrip(const std::vector<std::string>& lines) {
    ReadLines(lines);
    s().TimeLeft = s().StartTimeLeft;
    WriteDropFile(kSfdoorsDat);
    return CrLfLines(Read("sfdoors.dat"));
  }
};

TEST_F(SfdoorsDatTest, ReadsTheFieldsOfTheTable) {
  platform.sim().Set(DateTime{1993, 12, 10, 18, 7, 45});
  Write("sfdoors.dat", Joined(BoardLines(), "\n"));  // LF-only, as Linux boards write it
  ReadDropFile(kSfdoorsDat);
  EXPECT_EQ(s().DropFileType, 7);
  EXPECT_EQ(s().UserRecord, 17);
  EXPECT_EQ(s().UserName, "JOHN Q SMITH");
  EXPECT_EQ(s().Password, "SECRET");
  EXPECT_EQ(s().FirstName, "JOHN");
  EXPECT_EQ(s().BaudRate, "19200");
  EXPECT_EQ(s().ComPort, 2);
  EXPECT_EQ(s().StartTimeLeft, 60);
  EXPECT_EQ(s().AnsiOn, -1);
  EXPECT_EQ(s().ColorOn, -1);
  EXPECT_EQ(s().SecurityLevel, 110);
  EXPECT_EQ(s().Uploads, 5);
  EXPECT_EQ(s().Downloads, 9);
  EXPECT_EQ(s().TimeAllowed, 90);
  EXPECT_EQ(s().LogonSeconds, 34200);
  EXPECT_EQ(s().LogonTime, "9:30");
  EXPECT_EQ(s().ErrorCorrected, 1);
  EXPECT_EQ(s().NodeNumber, 3);
  EXPECT_EQ(s().FilesDownloadedToday, 2);
  EXPECT_EQ(s().DailyDownloadLimitK, 2048);
  EXPECT_EQ(s().DailyDownloadK, 120);
  EXPECT_EQ(s().UploadK, 300);
  EXPECT_EQ(s().DownloadK, 900);
  EXPECT_EQ(s().HomePhone, "413-555-0100");
  EXPECT_EQ(s().UserCity, "SPRINGFIELD, MA");
  // What the format does not carry. The logon minute stays the current
  // time: line 15 only changes the logon time shown.
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(s().LastCallDate, "12-10-93");
  EXPECT_EQ(s().LogonMinute, 18 * 60 + 7);
  EXPECT_EQ(s().TimesOn, 1);
}

TEST_F(SfdoorsDatTest, WritesEveryLineBackWithTheTimeLeftNow) {
  Write("sfdoors.dat", Joined(BoardLines(), "\n"));
  ASSERT_EQ(chmod("sfdoors.dat", 0640), 0);
  ReadDropFile(kSfdoorsDat);
  s().TimeLeft = 48;
  WriteDropFile(kSfdoorsDat);
  std::vector<std::string> want = BoardLines();
  want[6] = "48";
  EXPECT_EQ(Read("sfdoors.dat"), Joined(want, "\r\n"));
  // The board's lower-case file was replaced, not joined by a twin.
  EXPECT_FALSE(std::filesystem::exists("SFDOORS.DAT"));
  struct stat st {};
  ASSERT_EQ(stat("sfdoors.dat", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The minutes spent count from the door's start, whatever line 15 says: a
// logon at 9:30 read at 18:00 costs the caller nothing before the door.
TEST_F(SfdoorsDatTest, TimeLeftCountsFromTheDoorNotFromLineFifteen) {
  platform.sim().Set(DateTime{1993, 12, 10, 18, 0, 0});
  ReadLines(BoardLines());
  s().DoorStartMinute = 18 * 60;
  platform.sim().Advance(10 * 60 * 1000);
  DoorStatusLine();
  EXPECT_EQ(s().TimeLeft, 50);
  EXPECT_EQ(s().MinutesUsed, 10);
  WriteDropFile(kSfdoorsDat);
  const std::vector<std::string> out = CrLfLines(Read("sfdoors.dat"));
  ASSERT_EQ(out.size(), 33u);
  EXPECT_EQ(out[6], "50");
  EXPECT_EQ(out[14], "34200");
}

TEST_F(SfdoorsDatTest, SpeedZeroIsALocalCall) {
  struct Case {
    const char* line5;
    const char* baud;
    const char* written;
  } cases[] = {
      {"0", "LOCAL", "0"},
      {"", "LOCAL", ""},            // no speed at all
      {"0.4", "LOCAL", "0.4"},      // rounds to 0
      {"LOCAL", "LOCAL", "LOCAL"},  // no number: 0
      {"2400", "2400", "2400"},
      {"  38400  ", "38400", "  38400  "},
      {"14400 BPS", "14400 BPS", "14400 BPS"},
      // A number too large for any field is no local call.
      {"99999999999", "99999999999", "99999999999"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[4] = c.line5;
    const std::vector<std::string> out = RoundTrip(lines);
    EXPECT_EQ(s().BaudRate, c.baud) << c.line5;
    ASSERT_EQ(out.size(), 33u);
    EXPECT_EQ(out[4], c.written) << c.line5;
    EXPECT_EQ(out[5], "2");  // the lines after it keep their places
  }
}

TEST_F(SfdoorsDatTest, TrueLinesInAnyLetterCase) {
  struct Case {
    const char* line;
    bool on;
  } cases[] = {
      {"TRUE", true}, {"true", true}, {"True", true},   {"  TRUE  ", true}, {"FALSE", false},
      {"", false},    {"T", false},   {"TRUE1", false}, {"YES", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[9] = c.line;   // ANSI
    lines[20] = c.line;  // error correction
    const std::vector<std::string> out = RoundTrip(lines);
    EXPECT_EQ(s().AnsiOn, c.on ? -1 : 0) << c.line;
    EXPECT_EQ(s().ColorOn, c.on ? -1 : 0) << c.line;
    EXPECT_EQ(s().ErrorCorrected, c.on ? 1 : 0) << c.line;
    ASSERT_EQ(out.size(), 33u);
    EXPECT_EQ(out[9], c.line);  // both as the board wrote them
    EXPECT_EQ(out[20], c.line);
  }
}

TEST_F(SfdoorsDatTest, LogonSecondsBecomeHoursAndMinutesWithoutLeadingZeros) {
  platform.sim().Set(DateTime{1993, 12, 10, 18, 7, 45});
  struct Case {
    const char* line15;
    const char* time;
    const char* written;
  } cases[] = {
      {"34200", "9:30", "34200"},
      {"3660", "1:1", "3660"},
      {"0", "0:0", "0"},
      {"59", "0:0", "59"},
      {"86399", "23:59", "86399"},
      {"45296.5", "12:34", "45296.5"},
      {"45296.6", "12:34", "45296.6"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[14] = c.line15;
    const std::vector<std::string> out = RoundTrip(lines);
    EXPECT_EQ(s().LogonTime, c.time) << c.line15;
    EXPECT_EQ(s().LogonMinute, 18 * 60 + 7) << c.line15;
    ASSERT_EQ(out.size(), 33u);
    EXPECT_EQ(out[14], c.written) << c.line15;
  }
}

// Lines the door does not manage go back as the board wrote them, however
// their numbers are written; the managed ones while their values stand.
TEST_F(SfdoorsDatTest, NumberLinesGoBackAsWritten) {
  std::vector<std::string> lines = BoardLines();
  lines[7] = "12.5";         // 8
  lines[15] = "13.5";        // 16
  lines[24] = " -2.5";       // 25
  lines[0] = "0017";         // 1: user record
  lines[6] = "0060";         // 7: minutes left
  lines[10] = "110.0";       // 11: security level
  lines[26] = "4294967295";  // 27: daily limit, "unlimited"
  const std::vector<std::string> out = RoundTrip(lines);
  EXPECT_EQ(s().UserRecord, 17);
  EXPECT_EQ(s().DailyDownloadLimitK, INT32_MAX);
  EXPECT_EQ(out, lines);

  // The sysop took the level down and the caller spent ten minutes.
  s().SecurityLevel = 109;
  s().TimeLeft = 50;
  WriteDropFile(kSfdoorsDat);
  std::vector<std::string> want = lines;
  want[6] = "50";
  want[10] = "109";
  EXPECT_EQ(CrLfLines(Read("sfdoors.dat")), want);
}

TEST_F(SfdoorsDatTest, ShortFilesAndTheOptionalLastLine) {
  // 32 lines, or a 33rd that is empty: written back with 32.
  std::vector<std::string> lines = BoardLines();
  lines.resize(32);
  ReadLines(lines);
  s().TimeLeft = 60;
  WriteDropFile(kSfdoorsDat);
  EXPECT_EQ(Read("sfdoors.dat"), Joined(lines, "\r\n"));
  lines.push_back("   ");
  EXPECT_EQ(RoundTrip(lines).size(), 32u);

  // Seven lines, the last without its end: the rest empty, numbers 0, and
  // the reader's own values still set; written back with the rest empty.
  ResetSession();
  s().DropFilePath = "SFDOORS.DAT";
  lines = BoardLines();
  lines.resize(7);
  Write("sfdoors.dat", Joined({lines.begin(), lines.end() - 1}, "\r\n") + "60");
  ReadDropFile(kSfdoorsDat);
  EXPECT_EQ(s().StartTimeLeft, 60);
  EXPECT_EQ(s().AnsiOn, 0);
  EXPECT_EQ(s().SecurityLevel, 0);
  EXPECT_EQ(s().NodeNumber, 0);
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(s().TimesOn, 1);
  EXPECT_EQ(s().LastCallDate, "12-10-93");
  s().TimeLeft = 60;
  WriteDropFile(kSfdoorsDat);
  std::vector<std::string> want = lines;
  want.resize(32);
  EXPECT_EQ(CrLfLines(Read("sfdoors.dat")), want);

  // More lines than 33: the extra ones are dropped.
  lines = BoardLines();
  lines.push_back("34");
  EXPECT_EQ(RoundTrip(lines).size(), 33u);
}

TEST_F(SfdoorsDatTest, ReaderFailuresGoToTheTrapAt120) {
  ExpectReaderFailures(
      kSfdoorsDat, "sfdoors.dat", "SFDOORS.DAT", BoardLines(), 120,
      {
          {0, "", 53}, {-1, "", 62}, {-3, "", 62}, {-7, "", 62},  // cut off before the minutes left
      });
  EXPECT_EQ(screen().RowText(19).substr(19, 27), "Error reading System File!!");
}

}  // namespace
}  // namespace gatehouse::testing
