// DORINFOx.DEF: the 13-line table read into the session and written back.
#include "dropfile/dorinfo_def.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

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

// A board's DORINFO1.DEF, line 1 first, numbers with the sign space.
std::vector<std::string> BoardLines() {
  return {"THE EXAMPLE BOARD",
          "PAT",
          "SYSOP",
          "COM2",
          "19200 BAUD,N,8,1",
          "0",
          "JOHN",
          "SMITH",
          "SPRINGFIELD, MA",
          "1",
          " 110",
          " 126",
          "-1"};
}

class DorinfoDefTest : public DoorTest, protected ScratchDir {
 protected:
  DorinfoDefTest() : ScratchDir("dorinfo-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    s().DropFilePath = "DORINFO1.DEF";
  }
  // Reads `lines` as dorinfo1.def; LocalMode then as start-up derives it.
  void ReadLines(const std::vector<std::string>& lines) {
    ResetSession();
    s().DropFilePath = "DORINFO1.DEF";
    Write("dorinfo1.def", Joined(lines, "\r\n"));
    ReadDropFile(kDorinfoDef);
    s().LocalMode = s().BaudRate == "LOCAL" ? 1 : 0;
  }
  std::vector<std::string> WrittenBack() {
    WriteDropFile(kDorinfoDef);
    return CrLfLines(Read("dorinfo1.def"));
  }
};

TEST_F(DorinfoDefTest, ReadsTheFieldsOfTheTable) {
  platform.sim().Set(DateTime{1993, 12, 10, 18, 7, 45});
  Write("dorinfo1.def", Joined(BoardLines(), "\n"));  // LF only, lower-case name
  ReadDropFile(kDorinfoDef);
  EXPECT_EQ(s().DropFileType, 6);
  EXPECT_EQ(s().BoardName, "THE EXAMPLE BOARD");
  EXPECT_EQ(s().ComPortText, "COM2");
  EXPECT_EQ(s().ComPort, 2);
  EXPECT_EQ(s().BaudRate, "19200");
  EXPECT_EQ(s().PortSpeed, "19200");
  EXPECT_EQ(s().RecordLockingText, "0");
  EXPECT_EQ(s().FirstName, "JOHN");
  EXPECT_EQ(s().LastName, "SMITH");
  EXPECT_EQ(s().UserName, "JOHN SMITH");
  EXPECT_EQ(s().UserCity, "SPRINGFIELD, MA");
  EXPECT_EQ(s().GraphicsText, "1");
  EXPECT_EQ(s().ColorOn, -1);
  EXPECT_EQ(s().SecurityLevel, 110);
  EXPECT_EQ(s().StartTimeLeft, 126);
  EXPECT_EQ(s().NodeNumber, 1);
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(s().LogonTime, "18:07");
  EXPECT_EQ(s().LogonMinute, 18 * 60 + 7);
  EXPECT_EQ(s().TimesOn, 1);
  EXPECT_EQ(s().LastCallDate, "01-01-80");
}

TEST_F(DorinfoDefTest, WritesEveryLineBackWithLevelAndTimeLeftNow) {
  Write("dorinfo1.def", Joined(BoardLines(), "\n"));
  ASSERT_EQ(chmod("dorinfo1.def", 0640), 0);
  ReadDropFile(kDorinfoDef);
  s().TimeLeft = 116;
  WriteDropFile(kDorinfoDef);
  std::vector<std::string> want = BoardLines();
  want[11] = " 116";
  EXPECT_EQ(Read("dorinfo1.def"), Joined(want, "\r\n"));
  EXPECT_FALSE(std::filesystem::exists("DORINFO1.DEF"));
  struct stat st {};
  ASSERT_EQ(stat("dorinfo1.def", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // The sysop's keys moved the level; a negative one has its sign instead.
  s().SecurityLevel = 10;
  s().TimeLeft = 0;
  std::vector<std::string> out = WrittenBack();
  EXPECT_EQ(out[10], " 10");
  EXPECT_EQ(out[11], " 0");
  // A level the door leaves alone keeps the board's own form.
  std::vector<std::string> lines = BoardLines();
  lines[10] = "110";
  ReadLines(lines);
  s().TimeLeft = 126;
  EXPECT_EQ(WrittenBack(), lines);
  s().SecurityLevel = -5;
  out = WrittenBack();
  EXPECT_EQ(out[10], "-5");
}

TEST_F(DorinfoDefTest, PortAndSpeedLines) {
  struct Case {
    const char* port;
    const char* speed;
    int com;
    const char* baud;
  } cases[] = {
      {"COM2", "19200 BAUD,N,8,1", 2, "19200"},
      {"COM15", "2400 BAUD,N,8,1", 15, "2400"},
      {"2", "38400 BAUD,N,8,1", 2, "38400"},  // a bare number is the port
      {"COM0", "0 BAUD,N,8,1", 0, "LOCAL"},
      {"COM0:", "38400 BAUD,N,8,1", 0, "LOCAL"},
      {"COM16", "2400 BAUD,N,8,1", 0, "LOCAL"},
      {"0", "57600 BAUD,N,8,1", 0, "LOCAL"},
      {"", "", 0, "LOCAL"},
      {"COM1", "19200", 1, ""},  // no blank: no speed
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[3] = c.port;
    lines[4] = c.speed;
    ReadLines(lines);
    EXPECT_EQ(s().ComPort, c.com) << c.port;
    EXPECT_EQ(s().BaudRate, c.baud) << c.port;
    EXPECT_EQ(s().PortSpeed, c.baud) << c.port;
    const std::vector<std::string> out = WrittenBack();
    ASSERT_EQ(out.size(), 13u);
    EXPECT_EQ(out[3], c.port);  // both lines as the board wrote them
    EXPECT_EQ(out[4], c.speed);
  }
}

TEST_F(DorinfoDefTest, GraphicsLine) {
  const struct {
    const char* line;
    int color;
  } cases[] = {{"0", 0}, {"  0  ", 0}, {"1", -1}, {"2", -1}, {"", -1}, {"00", -1}};
  for (const auto& c : cases) {
    std::vector<std::string> lines = BoardLines();
    lines[9] = c.line;
    ReadLines(lines);
    EXPECT_EQ(s().ColorOn, c.color) << c.line;
  }
}

// Nodes 10 and up are named with a letter: DORINFOA.DEF is node 10.
TEST_F(DorinfoDefTest, TheNodeIsTheDigitOrLetterInTheName) {
  const struct {
    const char* name;
    int node;
  } cases[] = {{"DORINFO1.DEF", 1},  {"DORINFO7.DEF", 7},  {"dorinfo0.def", 1},
               {"DORINFO.DEF", 1},   {"DORINFOA.DEF", 10}, {"dorinfob.def", 11},
               {"DORINFOZ.DEF", 35}, {"DORINFO#.DEF", 1},  {"NODE-DORINFO3.DEF", 3}};
  for (const auto& c : cases) {
    ResetSession();
    s().DropFilePath = UpperCase(c.name);
    Write(c.name, Joined(BoardLines(), "\r\n"));
    ReadDropFile(kDorinfoDef);
    EXPECT_EQ(s().NodeNumber, c.node) << c.name;
  }
}

TEST_F(DorinfoDefTest, ShortFilesAndTheOptionalLastLine) {
  // Twelve lines: written back as twelve.
  std::vector<std::string> lines = BoardLines();
  lines.resize(12);
  ReadLines(lines);
  s().TimeLeft = 126;
  EXPECT_EQ(WrittenBack(), lines);

  // Twelve lines, the last without its end, blanks around a value: the
  // lines go back as read.
  lines[8] = "  SPRINGFIELD, MA ";
  Write("dorinfo1.def", Joined({lines.begin(), lines.end() - 1}, "\n") + " 126");
  ResetSession();
  s().DropFilePath = "DORINFO1.DEF";
  ReadDropFile(kDorinfoDef);
  EXPECT_EQ(s().UserCity, "SPRINGFIELD, MA");
  s().TimeLeft = 126;
  EXPECT_EQ(WrittenBack(), lines);

  // More lines than 13: the extra ones are dropped.
  lines = BoardLines();
  lines.push_back("extra");
  ReadLines(lines);
  s().TimeLeft = 126;
  EXPECT_EQ(WrittenBack(), BoardLines());
}

TEST_F(DorinfoDefTest, ReaderFailuresGoToTheTrapAt40) {
  ExpectReaderFailures(kDorinfoDef, "dorinfo1.def", "DORINFO1.DEF", BoardLines(), 40,
                       {
                           {0, "", 53},
                           {-1, "", 62},
                           {-6, "", 62},
                           {-12, "", 62},  // cut off before the minutes left
                       });
}

TEST_F(DorinfoDefTest, NumbersBeyondTheirFieldsSaturateAndGoBackAsWritten) {
  std::vector<std::string> lines = BoardLines();
  lines[10] = "4294967295";
  lines[11] = "40000";
  ReadLines(lines);
  EXPECT_EQ(s().SecurityLevel, INT32_MAX);
  EXPECT_EQ(s().StartTimeLeft, 32767);
  s().TimeLeft = 32767;
  EXPECT_EQ(WrittenBack(), lines);
}

}  // namespace
}  // namespace gatehouse::testing
