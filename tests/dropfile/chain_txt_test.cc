// CHAIN.TXT and GTUSER.BBS: read into the session, never written back.
#include "dropfile/chain_txt.h"

#include <string>
#include <vector>

#include "base/errors.h"
#include "dropfile/getsys.h"
#include "dropfile/putsys.h"
#include "dropfile/reader_failures.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"
#include "support/text_lines.h"

namespace gatehouse::testing {
namespace {

// A board's CHAIN.TXT, line 1 first; 31 lines, two more than the door reads.
std::vector<std::string> ChainLines() {
  return {"17",                  // 1  user number
          "JQS",                 // 2  alias
          "JOHN Q SMITH",        // 3  real name
          "",                    // 4
          "33",                  // 5
          "M",                   // 6
          "0",                   // 7
          "03/14/88",            // 8  last call date
          "80",                  // 9
          "24",                  // 10
          "110",                 // 11 security level
          "0",                   // 12
          "0",                   // 13
          "1",                   // 14 ANSI
          "1",                   // 15
          "7559.6",              // 16 seconds left
          "C:\\WWIV\\GFILES\\",  // 17
          "C:\\WWIV\\DATA\\",    // 18
          "890312.LOG",          // 19
          "19200",               // 20 connect speed
          "2",                   // 21 COM port
          "The Example Board",   // 22
          "Pat Sysop",           // 23
          "33000",               // 24
          "120",                 // 25
          "100",                 // 26
          "5",                   // 27 uploads
          "900",                 // 28
          "9",                   // 29 downloads
          "8N1",                 // 30
          "extra"};              // 31
}

// The error a body ends with; {0, 0} when it returns.
DoorError ErrorOf(DropFormat format) {
  try {
    ReadDropFile(format);
  } catch (const DoorError& e) {
    return e;
  }
  return {};
}

class ChainTxtTest : public DoorTest, protected ScratchDir {
 protected:
  ChainTxtTest() : ScratchDir("chaintxt-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    s().DropFilePath = "CHAIN.TXT";
  }
  void ReadWith(const std::vector<std::string>& lines) {
    ResetSession();
    s().DropFilePath = "CHAIN.TXT";
    Write("chain.txt", Joined(lines, "\r\n"));
    ReadDropFile(kChainTxt);
  }
};

TEST_F(ChainTxtTest, ReadsTheLinesTheDoorUses) {
  platform.sim().Set(DateTime{1993, 12, 10, 18, 7, 45});
  Write("chain.txt", Joined(ChainLines(), "\n"));  // LF only, lower-case name
  ReadDropFile(kChainTxt);
  EXPECT_EQ(s().DropFileType, 5);
  EXPECT_EQ(s().UserName, "JOHN Q SMITH");
  EXPECT_EQ(s().LastCallDate, "03/14/88");  // as it is
  EXPECT_EQ(s().SecurityLevel, 110);
  EXPECT_EQ(s().ColorOn, -1);
  EXPECT_EQ(s().StartTimeLeft, 126);  // 7560 seconds
  EXPECT_EQ(s().BaudRate, "19200");
  EXPECT_EQ(s().ComPort, 2);
  EXPECT_EQ(s().Uploads, 5);
  EXPECT_EQ(s().Downloads, 9);
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(s().NodeNumber, 1);
  EXPECT_EQ(s().TimesOn, 1);
  EXPECT_EQ(s().LogonTime, "18:07");
  EXPECT_EQ(s().LogonMinute, 18 * 60 + 7);
  // Lines the door has no field for leave the record alone.
  EXPECT_EQ(s().UserAlias, "");
  EXPECT_EQ(s().FirstName, "");
  EXPECT_EQ(s().AnsiOn, 0);
}

TEST_F(ChainTxtTest, AnsiSecondsAndSpeedLines) {
  struct Case {
    const char* ansi;
    const char* seconds;
    const char* speed;
    int color;
    int minutes;
    const char* baud;
  } cases[] = {
      {"0", "3599", "2400", 0, 59, "2400"},
      {"1", "3600", "KB", -1, 60, "LOCAL"},
      {"10", "60", "14400KBPS", -1, 1, "LOCAL"},  // "KB" anywhere
      {"", "", "", 0, 0, ""},
      {"2", "36000", "kb", 0, 600, "kb"},  // seconds beyond 16 bits; "KB" in capitals only
      {"  1  ", "  59  ", " 9600 ", -1, 0, "9600"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = ChainLines();
    lines[13] = c.ansi;
    lines[15] = c.seconds;
    lines[19] = c.speed;
    ReadWith(lines);
    EXPECT_EQ(s().ColorOn, c.color) << c.ansi;
    EXPECT_EQ(s().StartTimeLeft, c.minutes) << c.seconds;
    EXPECT_EQ(s().BaudRate, c.baud) << c.speed;
  }
}

TEST_F(ChainTxtTest, AShortFileReadsItsMissingLinesAsEmpty) {
  std::vector<std::string> lines = ChainLines();
  lines.resize(18);
  Write("chain.txt", Joined(lines, "\r\n") + "0");  // line 19 without its end
  ReadDropFile(kChainTxt);
  EXPECT_EQ(s().SecurityLevel, 110);
  EXPECT_EQ(s().StartTimeLeft, 126);
  EXPECT_EQ(s().BaudRate, "");
  EXPECT_EQ(s().ComPort, 0);
  EXPECT_EQ(s().Downloads, 0);
  EXPECT_EQ(s().NodeNumber, 1);
}

TEST_F(ChainTxtTest, IsNeverWrittenBack) {
  const std::string board = Joined(ChainLines(), "\n");
  Write("chain.txt", board);
  ReadDropFile(kChainTxt);
  s().TimeLeft = 3;
  s().SecurityLevel = 5;
  EXPECT_TRUE(WriteDropFile(s().DropFileType));
  EXPECT_EQ(Read("chain.txt"), board);
}

TEST_F(ChainTxtTest, FailuresGoToTheTrapAt130) {
  ExpectReaderFailures(
      kChainTxt, "chain.txt", "CHAIN.TXT", ChainLines(), 130,
      {
          {0, "", 53}, {-1, "", 62}, {-16, "", 62},  // cut off before the seconds left
      });
}

TEST_F(ChainTxtTest, NumbersBeyondTheirFieldsSaturate) {
  std::vector<std::string> lines = ChainLines();
  lines[20] = "40000";       // COM port: an int
  lines[15] = "4294967295";  // seconds left: "unlimited"
  lines[10] = "99999999999";
  ReadWith(lines);
  EXPECT_EQ(s().ComPort, 32767);
  EXPECT_EQ(s().StartTimeLeft, 32767);
  EXPECT_EQ(s().SecurityLevel, INT32_MAX);
}

// ------------------------------------------------------------------ GTUSER.BBS

class GtuserBbsTest : public DoorTest, protected ScratchDir {
 protected:
  GtuserBbsTest() : ScratchDir("gtuser-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    platform.sim().Set(DateTime{1993, 12, 10, 18, 0, 0});
    s().DropFilePath = "GTUSER.BBS";
  }
  void ReadLine(const std::string& line) {
    ResetSession();
    s().DropFilePath = "GTUSER.BBS";
    Write("gtuser.bbs", line + "\r\n");
    ReadDropFile(kGtuserBbs);
  }
};

// Logged on 20 minutes before the clock's 18:00, time values 60 and 45.
constexpr char kBoardLine[] = "A John Smith 1 2400,19200 ANSI 12/01/93 60 45 17:40";

TEST_F(GtuserBbsTest, ReadsTheWordsOfTheLine) {
  Write("gtuser.bbs", std::string("  ") + kBoardLine + "  \n");
  ReadDropFile(kGtuserBbs);
  EXPECT_EQ(s().DropFileType, 9);
  EXPECT_EQ(s().SecurityLevel, 52);
  EXPECT_EQ(s().FirstName, "John");
  EXPECT_EQ(s().LastName, "Smith");
  EXPECT_EQ(s().UserName, "John Smith");
  EXPECT_EQ(s().PortSpeed, "2400");
  EXPECT_EQ(s().BaudRate, "19200");
  EXPECT_EQ(s().ColorOn, -1);
  EXPECT_EQ(s().LastCallDate, "12/01/93");
  EXPECT_EQ(s().LogonTime, "17:40");
  EXPECT_EQ(s().LogonMinute, 17 * 60 + 40);
  EXPECT_EQ(s().StartTimeLeft, 25);  // 45 - 20
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(s().TimesOn, 1);
  // Port and node are the configuration's.
  EXPECT_EQ(s().ComPort, 0);
  EXPECT_EQ(s().NodeNumber, 0);
}

TEST_F(GtuserBbsTest, TheFirstCharacterCodesTheLevel) {
  const struct {
    char c;
    int level;
  } cases[] = {{'0', 62}, {'9', 53}, {'A', 52}, {'Z', 27},
               {'a', 26}, {'z', 1},  {'#', 63}, {'\x80', 63}};
  for (const auto& c : cases) {
    ReadLine(std::string(1, c.c) + (kBoardLine + 1));
    EXPECT_EQ(s().SecurityLevel, c.level) << c.c;
  }
}

TEST_F(GtuserBbsTest, SpeedTerminalAndNameWords) {
  struct Case {
    const char* line;
    const char* port_speed;
    const char* baud;
    int color;
    const char* last_name;
  } cases[] = {
      {"A John Smith 1 9600 ANSI 12/01/93 60 45 17:40", "", "9600", -1, "Smith"},
      {"A John Smith 1 LOCAL ANSI 12/01/93 60 45 17:40", "", "LOCAL", -1, "Smith"},
      {"A John Smith 1 0,LOCAL TTY 12/01/93 60 45 17:40", "0", "LOCAL", 0, "Smith"},
      {"A John Van;Der;Berg 1 2400 ansi 12/01/93 60 45 17:40", "", "2400", 0, "Van Der Berg"},
  };
  for (const Case& c : cases) {
    ReadLine(c.line);
    EXPECT_EQ(s().PortSpeed, c.port_speed) << c.line;
    EXPECT_EQ(s().BaudRate, c.baud) << c.line;
    EXPECT_EQ(s().ColorOn, c.color) << c.line;
    EXPECT_EQ(s().LastName, c.last_name) << c.line;
    EXPECT_EQ(s().UserName, std::string("John ") + c.last_name) << c.line;
  }
}

TEST_F(GtuserBbsTest, TheDateWordMayFollowTwoBlanks) {
  // One character after the terminal word is skipped before the next blank
  // is looked for, so a padded date is still one word.
  ReadLine("A John Smith 1 2400 ANSI  1/02/93 60 45 17:40");
  EXPECT_EQ(s().LastCallDate, "1/02/93");
  EXPECT_EQ(s().StartTimeLeft, 25);
}

TEST_F(GtuserBbsTest, TimeLeftIsTheSmallerValueLessTheMinutesSinceLogon) {
  struct Case {
    DateTime now;
    const char* times_and_logon;
    int left;
  } cases[] = {
      {{1993, 12, 10, 18, 0, 0}, "45 60 17:40", 25},
      {{1993, 12, 10, 18, 0, 59}, "60 60 18:00", 60},
      {{1993, 12, 10, 18, 0, 0}, "10 60 17:40", -10},
      // Logged on before midnight: the minutes count across it.
      {{1993, 12, 11, 0, 10, 0}, "60 45 23:50", 25},
  };
  for (const Case& c : cases) {
    platform.sim().Set(c.now);
    ReadLine(std::string("A John Smith 1 2400 ANSI 12/01/93 ") + c.times_and_logon);
    EXPECT_EQ(s().StartTimeLeft, c.left) << c.times_and_logon;
  }
}

TEST_F(GtuserBbsTest, AShortLineLeavesTheMissingWordsEmpty) {
  ReadLine("z Jo");
  EXPECT_EQ(s().SecurityLevel, 1);
  EXPECT_EQ(s().FirstName, "Jo");
  EXPECT_EQ(s().LastName, "");
  EXPECT_EQ(s().BaudRate, "");
  EXPECT_EQ(s().LastCallDate, "");
  EXPECT_EQ(s().LogonTime, "z Jo");
}

TEST_F(GtuserBbsTest, IsNeverWrittenBack) {
  Write("gtuser.bbs", std::string(kBoardLine) + "\n");
  ReadDropFile(kGtuserBbs);
  s().TimeLeft = 3;
  EXPECT_TRUE(WriteDropFile(s().DropFileType));
  EXPECT_EQ(Read("gtuser.bbs"), std::string(kBoardLine) + "\n");
}

TEST_F(GtuserBbsTest, FailuresGoToTheTrapAt45) {
  DoorError e = ErrorOf(kGtuserBbs);
  EXPECT_EQ(e.code, 53);
  EXPECT_EQ(e.location, 45);

  for (const char* empty : {"", "\r\n", "   \n"}) {
    Write("gtuser.bbs", empty);
    e = ErrorOf(kGtuserBbs);
    EXPECT_EQ(e.code, 62) << "an empty file reads past its end";
    EXPECT_EQ(e.location, 45);
  }
}

// The time values take the nearest value in their range; the minutes left
// the door works out from them are its own figure, and one beyond the
// field is an overflow.
TEST_F(GtuserBbsTest, TimeValuesSaturateAndTheTimeLeftMayOverflow) {
  ReadLine("A John Smith 1 2400 ANSI 12/01/93 99999 99999 17:40");
  EXPECT_EQ(s().StartTimeLeft, 32767 - 20);

  Write("gtuser.bbs", "A John Smith 1 2400 ANSI 12/01/93 32767 32767 99:99\r\n");
  const DoorError e = ErrorOf(kGtuserBbs);
  EXPECT_EQ(e.code, 6);
  EXPECT_EQ(e.location, 45);
}

}  // namespace
}  // namespace gatehouse::testing
