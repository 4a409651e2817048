// CALLINFO.BBS: the 36-line table read into the session, and the board's
// lines written back with only the managed ones changed.
#include "dropfile/callinfo_bbs.h"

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

// A board's CALLINFO.BBS, line 1 first.
std::vector<std::string> BoardLines() {
  return {"JOHN Q SMITH",     // 1
          "3",                // 2  9600
          "SPRINGFIELD, MA",  // 3
          "110",              // 4
          "45",               // 5
          "COLOR",            // 6
          "SECRET",           // 7
          "17",               // 8
          "12",               // 9
          "1",                // 10
          "09:15  12/10/93",  // 11
          "0,1,3",            // 12
          "2",                // 13
          "2048",             // 14
          "120",              // 15
          "70000",            // 16
          "413-555-0100",     // 17
          "12/01/93 20:30",   // 18
          "N",                // 19
          "Z",                // 20
          "11/30/93",         // 21
          "42",               // 22
          "24",               // 23
          "0",                // 24
          "5",                // 25
          "9",                // 26
          "ANSI",             // 27
          "REMOTE",           // 28
          "COM2",             // 29
          "01/01/70",         // 30
          "38400",            // 31
          "8N1",              // 32
          "9600/ARQ/MNP5",    // 33
          "X",                // 34
          "3",                // 35
          "CW"};              // 36
}

class CallinfoBbsTest : public DoorTest, protected ScratchDir {
 protected:
  CallinfoBbsTest() : ScratchDir("callinfo-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    s().DropFilePath = "CALLINFO.BBS";
  }
  // A fresh session reading `lines` from callinfo.bbs.
  void ReadLines(const std::vector<std::string>& lines) {
    ResetSession();
    s().DropFilePath = "CALLINFO.BBS";
    Write("callinfo.bbs", Joined(lines, "\r\n"));
    ReadDropFile(kCallinfoBbs);
  }
  // Reads `lines` and writes them back; the lines written.
  std::vector<std::string> RoundTrip(const std::vector<std::string>& lines) {
    ReadLines(lines);
    s().TimeLeft = s().StartTimeLeft;
    WriteDropFile(kCallinfoBbs);
    return CrLfLines(Read("callinfo.bbs"));
  }
};

TEST_F(CallinfoBbsTest, ReadsTheFieldsOfTheTable) {
  Write("callinfo.bbs", Joined(BoardLines(), "\n"));  // LF-only, as Linux boards write it
  ReadDropFile(kCallinfoBbs);
  EXPECT_EQ(s().DropFileType, 4);
  EXPECT_EQ(s().UserName, "JOHN Q SMITH");
  EXPECT_EQ(s().BaudRate, "9600");
  EXPECT_EQ(s().UserCity, "SPRINGFIELD, MA");
  EXPECT_EQ(s().SecurityLevel, 110);
  EXPECT_EQ(s().StartTimeLeft, 45);
  EXPECT_EQ(s().GraphicsText, "COLOR");
  EXPECT_EQ(s().ColorOn, -1);
  EXPECT_EQ(s().Password, "SECRET");
  EXPECT_EQ(s().UserRecord, 17);
  EXPECT_EQ(s().MinutesUsed, 0);  // line 9 is the door's to write, not to read
  EXPECT_EQ(s().LogonTime, "09:15");
  EXPECT_EQ(s().LogonMinute, 9 * 60 + 15);
  EXPECT_EQ(s().ConferencesJoined, "0,1,3");
  EXPECT_EQ(s().FilesDownloadedToday, 2);
  EXPECT_EQ(s().DailyDownloadLimitK, 2048);
  EXPECT_EQ(s().DailyDownloadK, 120);
  EXPECT_EQ(s().HomePhone, "413-555-0100");
  EXPECT_EQ(s().LastCallDate, "12-01-93");
  EXPECT_EQ(s().ExpertMode, "N");
  EXPECT_EQ(s().Protocol, "Z");
  EXPECT_EQ(s().LastScanDate, "11/30/93");
  EXPECT_EQ(s().TimesOn, 42);
  EXPECT_EQ(s().PageLength, 24);
  EXPECT_EQ(s().Uploads, 5);
  EXPECT_EQ(s().Downloads, 9);
  EXPECT_EQ(s().ComPortText, "COM2");
  EXPECT_EQ(s().ComPort, 2);
  EXPECT_EQ(s().BirthDate, "01/01/70");
  EXPECT_EQ(s().PortSpeed, "38400");
  EXPECT_EQ(s().ConnectText, "9600/ARQ/MNP5");
  EXPECT_EQ(s().ErrorCorrected, -1);
  EXPECT_EQ(s().NodeNumber, 3);
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(s().AnsiOn, 0);  // the format says nothing of ANSI
}

TEST_F(CallinfoBbsTest, WritesEveryLineBackWithTheTimeNow) {
  Write("callinfo.bbs", Joined(BoardLines(), "\n"));
  ASSERT_EQ(chmod("callinfo.bbs", 0640), 0);
  ReadDropFile(kCallinfoBbs);
  s().TimeLeft = 35;
  s().MinutesUsed = 22;
  WriteDropFile(kCallinfoBbs);

  std::vector<std::string> want = BoardLines();
  want[4] = "35";
  want[8] = "22";
  EXPECT_EQ(CrLfLines(Read("callinfo.bbs")), want);
  // The board's lower-case file was replaced, not joined by a twin.
  EXPECT_FALSE(std::filesystem::exists("CALLINFO.BBS"));
  struct stat st {};
  ASSERT_EQ(stat("callinfo.bbs", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(CallinfoBbsTest, SpeedCodesBothWays) {
  struct Case {
    const char* line2;
    const char* baud;
    const char* written;
  } cases[] = {
      {"0", "2400", "0"},
      {"1", "300", "1"},
      {"2", "1200", "2"},
      {"3", "9600", "3"},
      {"4", "19200", "4"},
      {"5", "LOCAL", "5"},
      // A code the table does not know is kept as the speed.
      {"6", "6", "6"},
      {"38400", "38400", "38400"},
      {"", "", ""},
      {"9600", "9600", "9600"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[1] = c.line2;
    const std::vector<std::string> out = RoundTrip(lines);
    EXPECT_EQ(s().BaudRate, c.baud) << c.line2;
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(out[1], c.written) << c.line2;
    EXPECT_EQ(out[2], "SPRINGFIELD, MA");  // the lines after it keep their places
  }
}

TEST_F(CallinfoBbsTest, LinesTwentyEightAndTwentyNineMayMakeTheCallLocal) {
  struct Case {
    const char* line28;
    const char* line29;
    int port;
    const char* baud;
  } cases[] = {
      {"REMOTE", "COM2", 2, "9600"}, {"LOCAL", "COM2", 2, "LOCAL"},
      {"local", "COM1", 1, "LOCAL"}, {"Local", "COM15", 15, "LOCAL"},
      {"", "COM0", 0, "LOCAL"},      {"", "COM16", 0, "LOCAL"},
      {"", "", 0, "LOCAL"},          {"LOCALLY", "COM1", 1, "9600"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[27] = c.line28;
    lines[28] = c.line29;
    const std::vector<std::string> out = RoundTrip(lines);
    EXPECT_EQ(s().ComPort, c.port) << c.line28 << "/" << c.line29;
    EXPECT_EQ(s().BaudRate, c.baud) << c.line28 << "/" << c.line29;
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(out[27], c.line28);  // both written back as read
    EXPECT_EQ(out[28], c.line29);
  }
}

TEST_F(CallinfoBbsTest, MnpInTheConnectionLineMeansErrorCorrection) {
  struct Case {
    const char* line33;
    int corrected;
  } cases[] = {
      {"9600/ARQ/MNP5", -1}, {"MNP", -1},          {"14400 V42BIS MNP4 X", -1},
      {"9600/ARQ/V42", 0},   {"9600/arq/mnp5", 0}, {"", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[32] = c.line33;
    const std::vector<std::string> out = RoundTrip(lines);
    EXPECT_EQ(s().ErrorCorrected, c.corrected) << c.line33;
    EXPECT_EQ(s().ConnectText, c.line33);
    EXPECT_EQ(out[32], c.line33);
  }
}

TEST_F(CallinfoBbsTest, TheNodeIsOneUnlessLine35GivesMore) {
  struct Case {
    const char* line35;
    int node;
    const char* written;
  } cases[] = {
      {"3", 3, "3"}, {"", 1, ""}, {"0", 1, "0"}, {"-4", 1, "-4"}, {"12.5", 12, "12.5"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[34] = c.line35;
    const std::vector<std::string> out = RoundTrip(lines);
    EXPECT_EQ(s().NodeNumber, c.node) << c.line35;
    EXPECT_EQ(out[34], c.written) << c.line35;
  }
}

TEST_F(CallinfoBbsTest, AThirtyLineFileIsWrittenBackWithAllThirtySix) {
  std::vector<std::string> lines = BoardLines();
  lines.resize(30);
  lines[2] = "  SPRINGFIELD, MA  ";
  // The last line without its end, blanks around a value.
  Write("callinfo.bbs", Joined({lines.begin(), lines.end() - 1}, "\r\n") + "  01/01/70  ");
  ReadDropFile(kCallinfoBbs);
  EXPECT_EQ(s().UserCity, "SPRINGFIELD, MA");
  EXPECT_EQ(s().NodeNumber, 1);
  EXPECT_EQ(s().BirthDate, "01/01/70");
  EXPECT_EQ(s().PortSpeed, "");
  EXPECT_EQ(s().ErrorCorrected, 0);
  s().TimeLeft = 45;
  WriteDropFile(kCallinfoBbs);
  std::vector<std::string> want = lines;
  want.back() = "  01/01/70  ";
  want.resize(36);
  want[8] = "0";
  EXPECT_EQ(CrLfLines(Read("callinfo.bbs")), want);
}

TEST_F(CallinfoBbsTest, LinesAfterTheThirtySixthAreDropped) {
  std::vector<std::string> lines = BoardLines();
  lines.push_back("37");
  lines.push_back("38");
  EXPECT_EQ(RoundTrip(lines).size(), 36u);
}

// The limits boards write as "unlimited" fill their fields and go back as
// written; a port given as a bare number is that port.
TEST_F(CallinfoBbsTest, UnlimitedValuesAndABarePort) {
  std::vector<std::string> lines = BoardLines();
  lines[3] = "4294967295";   // level
  lines[13] = "4294967295";  // daily limit
  lines[34] = "32768";       // node
  lines[28] = "1";
  const std::vector<std::string> out = RoundTrip(lines);
  EXPECT_EQ(s().SecurityLevel, INT32_MAX);
  EXPECT_EQ(s().DailyDownloadLimitK, INT32_MAX);
  EXPECT_EQ(s().NodeNumber, 32767);
  EXPECT_EQ(s().ComPort, 1);
  EXPECT_EQ(s().BaudRate, "9600");
  std::vector<std::string> want = lines;
  want[8] = "0";  // the minutes used, the door's own figure
  EXPECT_EQ(out, want);
}

TEST_F(CallinfoBbsTest, ReaderFailuresGoToTheTrapAtLine20) {
  ExpectReaderFailures(
      kCallinfoBbs, "callinfo.bbs", "CALLINFO.BBS", BoardLines(), 20,
      {
          {0, "", 53}, {-1, "", 62}, {-3, "", 62}, {-5, "", 62},  // four lines: no minutes left
      });
  EXPECT_EQ(screen().RowText(19).substr(19, 27), "Error reading System File!!");
}

}  // namespace
}  // namespace gatehouse::testing
