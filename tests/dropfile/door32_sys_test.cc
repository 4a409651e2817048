// DOOR32.SYS: the 11 lines read into the session as boards write them, and
// written back with the level and the time left.
#include "dropfile/door32_sys.h"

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

// A telnet board's DOOR32.SYS: the caller on socket 5.
std::vector<std::string> TelnetLines() {
  return {"2",   "5", "38400", "Example BBS v1.2", "17", "John Q Smith", "JQ", "110",
          "126", "1", "3"};
}

class Door32SysTest : public DoorTest, protected ScratchDir {
 protected:
  Door32SysTest() : ScratchDir("door32-test") {}
  // Reads `content` as door32.sys (the lower-case name Linux boards write);
  // LocalMode then as start-up derives it.
  void ReadFile(const std::string& content) {
    ResetSession();
    Write("door32.sys", content);
    s().DropFilePath = "DOOR32.SYS";
    ReadDropFile(kDoor32Sys);
    s().LocalMode = s().BaudRate == "LOCAL" ? 1 : 0;
  }
  std::vector<std::string> WrittenBack() {
    WriteDropFile(kDoor32Sys);
    return CrLfLines(Read("door32.sys"));
  }
};

TEST_F(Door32SysTest, ReadsTheLinesAsBoardsWriteThem) {
  platform.sim().Set(DateTime{1993, 12, 10, 18, 7, 45});
  for (const char* end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    ReadFile(Joined(TelnetLines(), end));
    EXPECT_EQ(s().DropFileType, 11);
    EXPECT_EQ(s().CommType, 2);
    EXPECT_EQ(s().CommHandle, 5);
    EXPECT_EQ(s().ComPort, 0);
    EXPECT_EQ(s().BaudRate, "38400");
    EXPECT_EQ(s().PortSpeed, "38400");
    EXPECT_EQ(s().LocalMode, 0);
    EXPECT_EQ(s().BoardName, "Example BBS v1.2");
    EXPECT_EQ(s().UserRecord, 17);
    EXPECT_EQ(s().UserName, "John Q Smith");
    EXPECT_EQ(s().UserAlias, "JQ");
    EXPECT_EQ(s().SecurityLevel, 110);
    EXPECT_EQ(s().StartTimeLeft, 126);
    EXPECT_EQ(s().AnsiOn, -1);
    EXPECT_EQ(s().ColorOn, -1);
    EXPECT_EQ(s().NodeNumber, 3);
    EXPECT_EQ(s().LocalDisplay, -1);
    EXPECT_EQ(s().LogonTime, "18:07");
    EXPECT_EQ(s().LogonMinute, 18 * 60 + 7);
    EXPECT_EQ(s().TimesOn, 1);
    EXPECT_EQ(s().LastCallDate, "01-01-80");
  }
}

// The comm type decides the connection: local, the serial port of line 2,
// or the socket of line 2.
TEST_F(Door32SysTest, CommTypes) {
  struct Case {
    const char* type;
    const char* handle;
    const char* speed;
    int com_port;
    int local;
  } cases[] = {
      {"0", "0", "0", 0, 1},      {"1", "2", "19200", 2, 0}, {"1", "0", "19200", 0, 1},
      {"1", "16", "19200", 0, 1}, {"2", "7", "0", 0, 0},     {" 2 ", " 7 ", "115200", 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = TelnetLines();
    lines[0] = c.type;
    lines[1] = c.handle;
    lines[2] = c.speed;
    ReadFile(Joined(lines, "\r\n"));
    EXPECT_EQ(s().ComPort, c.com_port) << c.type << " " << c.handle;
    EXPECT_EQ(s().LocalMode, c.local) << c.type << " " << c.handle;
  }
}

TEST_F(Door32SysTest, EmulationSetsAnsiForAllButAscii) {
  const std::pair<const char*, int> cases[] = {{"0", 0},  {"1", -1}, {"2", -1}, {"3", -1},
                                               {"4", -1}, {"5", 0},  {"", 0}};
  for (const auto& [emulation, ansi] : cases) {
    std::vector<std::string> lines = TelnetLines();
    lines[9] = emulation;
    ReadFile(Joined(lines, "\r\n"));
    EXPECT_EQ(s().AnsiOn, ansi) << emulation;
    EXPECT_EQ(s().ColorOn, ansi) << emulation;
  }
}

// Nine lines hold the time left; the emulation and the node may be missing.
// A file that ends sooner is refused and left as it was.
TEST_F(Door32SysTest, ShortFileDefaultsAndRefusal) {
  std::vector<std::string> lines = TelnetLines();
  lines.resize(9);
  ReadFile(Joined(lines, "\n"));
  EXPECT_EQ(s().NodeNumber, 1);
  EXPECT_EQ(s().AnsiOn, 0);
  EXPECT_EQ(s().StartTimeLeft, 126);
  EXPECT_EQ(WrittenBack().size(), 9u) << "no lines added";
  ExpectReaderFailures(kDoor32Sys, "door32.sys", "DOOR32.SYS", TelnetLines(), 32,
                       {{0, "", err::kFileNotFound},
                        {-1, "", err::kInputPastEnd},
                        {-9, "", err::kInputPastEnd}});  // cut off before the minutes left
}

// Written back as read, CR LF, with the level and the minutes left of now;
// the board's spelling of every other line kept.
TEST_F(Door32SysTest, WrittenBackWithLevelAndTimeLeft) {
  std::vector<std::string> lines = TelnetLines();
  lines[0] = "02";
  lines[3] = "Example BBS v1.2  ";
  lines[7] = " 110";
  lines.push_back("an extra line");
  ReadFile(Joined(lines, "\n"));
  s().TimeLeft = 100;
  std::vector<std::string> expected = lines;
  expected.resize(11);
  expected[8] = "100";
  EXPECT_EQ(WrittenBack(), expected) << "the level unchanged: its line as read";
  s().SecurityLevel = 111;
  expected[7] = "111";
  EXPECT_EQ(WrittenBack(), expected);
}

}  // namespace
}  // namespace gatehouse::testing
