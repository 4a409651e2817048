// Every text drop file a board may hand the door, in a whole call: the board
// writes the file and a configuration naming it, starts qlist with the
// caller on a socket as standard input/output, the caller quits at the menu,
// and the board finds its file written back with the time left now, or
// untouched for the formats that are read only.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

// One board's call.
struct Call {
  std::string drop_name;           // the drop file as the configuration names it
  std::string file;                // the file on disk, in lower case as Linux boards write it
  std::vector<std::string> lines;  // what the board wrote, LF line ends
  int time_line = 0;               // the minutes-left line; 0: read only, never written back
  int minutes = 0;                 // the minutes left the board wrote there
  bool sign_space = false;         // written with a blank before it
  int minutes_used_line = 0;       // written as the minutes since a logon 30 minutes ago
  std::string config_extra;        // configuration lines after the fourth
  std::string beside_file;         // a file the board wrote beside it, never written
  std::string beside;
};

// A call whose drop file `drop_name` holds `lines`; the board wrote it under
// its lower-case name.
Call BoardWrote(const std::string& drop_name, std::vector<std::string> lines) {
  Call c;
  c.drop_name = drop_name;
  for (char ch : drop_name)
    c.file += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  c.lines = std::move(lines);
  return c;
}

// The boards' files for a call that starts at minute `now` of the day: every
// caller remote on a port, with a speed, so the door talks on the socket.
std::vector<Call> Calls(int now) {
  std::vector<Call> calls;
  // clang-format off
  Call callinfo = BoardWrote("CALLINFO.BBS", {
      "JOHN Q SMITH", "3", "SPRINGFIELD, MA", "110", "45", "COLOR", "SECRET", "17", "0", "1",
      HhMm(now - 30) + "  12/10/93", "0,1,3", "2", "2048", "120", "70000", "413-555-0100",
      "12/01/93 20:30", "N", "Z", "11/30/93", "42", "24", "0", "5", "9", "ANSI", "REMOTE", "COM1",
      "01/01/70", "19200", "8N1", "9600/ARQ/MNP5", "X", "1", "CW"});
  callinfo.time_line = 5;
  callinfo.minutes = 45;
  callinfo.minutes_used_line = 9;
  calls.push_back(callinfo);

  Call dorinfo = BoardWrote("DORINFO1.DEF", {
      "THE EXAMPLE BOARD", "PAT", "SYSOP", "COM1", "19200 BAUD,N,8,1", "0", "JOHN", "SMITH",
      "SPRINGFIELD, MA", "1", " 110", " 126", "-1"});
  dorinfo.time_line = 12;
  dorinfo.minutes = 126;
  dorinfo.sign_space = true;
  calls.push_back(dorinfo);

  Call sfdoors = BoardWrote("SFDOORS.DAT", {
      "17", "JOHN Q SMITH", "SECRET", "JOHN", "19200", "1", "60", "1024", "C:\\SF", "TRUE", "110",
      "5", "9", "90", "34200", "70000", "FALSE", "TRUE", "C:\\SF\\MSG", "C:\\SF\\FILES", "TRUE",
      "FALSE", "0", "1", "-1", "2", "2048", "120", "300", "900", "413-555-0100",
      "SPRINGFIELD, MA", "-1"});
  sfdoors.time_line = 7;
  sfdoors.minutes = 60;
  calls.push_back(sfdoors);

  // Read over the DOOR.SYS beside it, which goes back to the board as it was.
  Call userinfo = BoardWrote("USERINFO.DAT", {
      "JOHN Q SMITH", "19200", "1", "Y", "Y", HhMm(now) + "  12-10-93", "0", "60", "ABC", "4",
      "2", "main", "7", "x", "JQS", "text", "100000", "200000", "12/01/93"});
  userinfo.time_line = 8;
  userinfo.minutes = 60;
  userinfo.beside_file = "door.sys";
  userinfo.beside = AnsiCallerDoorSys();
  calls.push_back(userinfo);

  Call tribbs = BoardWrote("TRIBBS.SYS", {
      "17", "JOHN Q SMITH", "SECRET", "110", "N", "Y", "60", "413-555-0100", "SPRINGFIELD, MA",
      "01/01/70", "2", "1", "19200", "38400", "N81", "Y", "The Example Board", "Pat Sysop"});
  tribbs.time_line = 7;
  tribbs.minutes = 60;
  calls.push_back(tribbs);

  // Read only.
  calls.push_back(BoardWrote("CHAIN.TXT", {
      "17", "JQS", "JOHN Q SMITH", "", "33", "M", "0", "03/14/88", "80", "24", "110", "0", "0",
      "1", "1", "7559.6", "C:\\WWIV", "C:\\WWIV\\DATA", "890312.LOG", "19200", "1",
      "The Example Board", "Pat Sysop", "33000", "120", "100", "5", "900", "9", "8N1", "extra"}));
  Call gtuser = BoardWrote("GTUSER.BBS", {
      "A John Smith 1 2400,19200 ANSI 12/01/93 60 45 " + HhMm(now)});
  gtuser.config_extra = "1\r\n1\r\n";  // the port and node
  calls.push_back(gtuser);
  // clang-format on
  return calls;
}

// All the calls run side by side, so that their seven-second welcomes pass
// together: the whole table takes about as long as one call.
TEST(DropFormats, EachFileGoesBackToTheBoardAfterTheCallerQuitsAtTheMenu) {
  const int start_minute = MinuteOfDay();
  const std::vector<Call> calls = Calls(start_minute);
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (const Call& c : calls) {
    auto dir = std::make_unique<TempDir>();
    dir->Write("QLIST.CFG", dir->path() + "/" + c.drop_name + "\r\nTestBBS\r\nPat\r\nSysop\r\n" +
                                c.config_extra);
    dir->Write(c.file, Joined(c.lines, "\n"));
    if (!c.beside_file.empty()) dir->Write(c.beside_file, c.beside);
    dir->Write("BBSLIST.TXT", "413-555-0123  Springfield, MA        The Example Board  &=\r\n");
    doors.push_back(std::make_unique<DoorProcess>(
        dir->path(), std::vector<std::string>{dir->File("QLIST.CFG"), "/FD"}));
    dirs.push_back(std::move(dir));
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_TRUE(doors[i]->AnswerAnsiQuery()) << calls[i].drop_name;
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i].drop_name);
    DoorProcess& door = *doors[i];
    ASSERT_NE(door.WaitFor("[V]iew The Full BBS List", 20000), std::string::npos)
        << door.received();
    door.Send("Q");
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i].drop_name);
    EXPECT_NE(doors[i]->WaitFor("reloads."), std::string::npos);
    EXPECT_EQ(doors[i]->Wait(), 0);
  }
  const int spent = (MinuteOfDay() - start_minute + 1440) % 1440;

  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    const TempDir& dir = *dirs[i];
    SCOPED_TRACE(c.drop_name);
    EXPECT_FALSE(dir.Exists("GHOUSE.ERR")) << dir.Read("GHOUSE.ERR");
    if (!c.beside_file.empty()) {
      EXPECT_EQ(dir.Read(c.beside_file), c.beside);
    }
    const std::string got = dir.Read(c.file);
    if (c.time_line == 0) {
      EXPECT_EQ(got, Joined(c.lines, "\n")) << "a read-only drop file was written";
      continue;
    }
    // Every line as the board wrote it, now with CR LF, except the minutes
    // left (lowered by the minutes spent in the door) and the minutes used.
    const std::vector<std::string> lines = CrLfLines(got);
    ASSERT_EQ(lines.size(), c.lines.size()) << got;
    std::vector<std::string> want = c.lines;
    const std::string& left_text = lines[c.time_line - 1];
    const int left = std::atoi(left_text.c_str());
    EXPECT_GE(left, c.minutes - spent);
    EXPECT_LE(left, c.minutes);
    want[c.time_line - 1] = (c.sign_space ? " " : "") + std::to_string(left);
    if (c.minutes_used_line > 0) {
      const int used = std::atoi(lines[c.minutes_used_line - 1].c_str());
      EXPECT_GE(used, 30);
      EXPECT_LE(used, 30 + spent);
      want[c.minutes_used_line - 1] = std::to_string(used);
    }
    EXPECT_EQ(got, Joined(want, "\r\n"));
  }
}

}  // namespace
}  // namespace gatehouse::e2e
