// A whole call, as a board makes it: a configuration file naming a DOOR.SYS,
// the caller on a socket as the door's standard input/output.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

class WholeCall : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
    dir.Write("door.sys", AnsiCallerDoorSys());
    dir.Write("BBSLIST.TXT", "413-555-0123  Springfield, MA        The Example Board  &=\r\n");
  }
  DoorProcess Start(const std::vector<std::string>& args) { return DoorProcess(dir.path(), args); }
  TempDir dir;
};

TEST_F(WholeCall, AnsiCallerQuitsFromTheMenu) {
  const int start_minute = MinuteOfDay();
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
  ASSERT_TRUE(door.AnswerAnsiQuery());
  const std::size_t welcome = door.WaitFor(
      "\x1b[2;5f\x1b[0;33;40m      Welcome To Version 3.0 of The Quartermoon BBS Lister\x1b[0m");
  ASSERT_NE(welcome, std::string::npos) << door.received();
  // The menu box after the welcome wait: one positioned print in brown.
  const std::string top = "\x1b[2;10f\x1b[0;33;40m   \xC9" + std::string(38, '\xCD') + "\xBB\r\n";
  ASSERT_NE(door.WaitFor(top, 20000, welcome), std::string::npos);
  ASSERT_NE(door.WaitFor("            \xBA  [Q]uit Back To The BBS              \xBA\r\n"),
            std::string::npos);
  door.Drain(200);
  door.Send("Q");
  ASSERT_NE(door.WaitFor("Thank you for using "), std::string::npos) << door.received();
  ASSERT_NE(door.WaitFor("TestBBS"), std::string::npos);
  EXPECT_EQ(door.Wait(), 0);
  const int end_minute = MinuteOfDay();

  // The goodbye lines: title in light red inside a yellow line, the board
  // program in light magenta inside a light cyan line.
  EXPECT_NE(door.received().find("\x1b[1;33;40mThank you for using \x1b[0m\x1b[1;31;40m"
                                 "Quartermoon BBS List Manager\x1b[0m"),
            std::string::npos);
  EXPECT_NE(door.received().find("\x1b[1;36;40mPlease wait while \x1b[0m\x1b[1;35;40mTestBBS"),
            std::string::npos);

  // DOOR.SYS written back with CR LF, line 19 lowered by the minutes spent.
  const std::vector<std::string> lines = CrLfLines(dir.Read("door.sys"));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[16], "03-14-88");
  const int spent = (end_minute - start_minute + 1440) % 1440;
  EXPECT_GE(std::stoi(lines[18]), 126 - spent - 1);
  EXPECT_LE(std::stoi(lines[18]), 126 - spent + 1);
  EXPECT_EQ(lines[17], "7560");  // seconds left as the board wrote them
  EXPECT_FALSE(dir.Exists("GHOUSE.ERR"));
}

TEST_F(WholeCall, CallerHangingUpAtTheMenuEndsTheCallPromptly) {
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
  ASSERT_TRUE(door.AnswerAnsiQuery());
  ASSERT_NE(door.WaitFor("Choose Option Wanted", 20000), std::string::npos);
  door.HangUp();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));
  // Written back (CR LF now), nothing logged.
  EXPECT_EQ(CrLfLines(dir.Read("door.sys")).size(), 52u);
  EXPECT_FALSE(dir.Exists("GHOUSE.ERR"));
}

TEST_F(WholeCall, PlainCallerGetsNoEscapeSequences) {
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
  // No answer to the ANSI query: after the two-second wait the door goes on
  // in plain text.
  ASSERT_NE(door.WaitFor("Welcome To Version 3.0", 20000), std::string::npos);
  ASSERT_NE(door.WaitFor("[V]iew The Full BBS List", 20000), std::string::npos);
  door.Send("q");
  ASSERT_NE(door.WaitFor("reloads."), std::string::npos);
  EXPECT_EQ(door.Wait(), 0);
  const std::string& got = door.received();
  const std::size_t query = got.find("\x1b[6n");
  ASSERT_NE(query, std::string::npos);
  EXPECT_EQ(got.find('\x1b', query + 1), std::string::npos) << "escape after the ANSI query";
  EXPECT_NE(got.find('\f'), std::string::npos);
}

TEST_F(WholeCall, MissingDropFileIsLoggedWithCode53AtLine30) {
  dir.Write("QLIST.CFG", dir.path() + "/NOPE/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
  EXPECT_EQ(door.Wait(20000), 0);
  const std::string log = dir.Read("GHOUSE.ERR");
  EXPECT_EQ(log.rfind("Gatehouse: ERROR #  53  in Line 30  ON ", 0), 0u) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  // Nothing reaches the caller from the trap.
  EXPECT_EQ(door.received().find("ERROR"), std::string::npos);
}

TEST_F(WholeCall, ShortConfigurationFileIsLoggedWithCode62) {
  dir.Write("QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\n");
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
  EXPECT_EQ(door.Wait(20000), 0);
  EXPECT_EQ(dir.Read("GHOUSE.ERR").rfind("Gatehouse: ERROR #  62  in Line", 0), 0u);
  // The door did not write the drop file back.
  EXPECT_EQ(dir.Read("door.sys"), AnsiCallerDoorSys());
}

}  // namespace
}  // namespace gatehouse::e2e
