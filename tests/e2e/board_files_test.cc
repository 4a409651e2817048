// Drop files laid out as today's boards write them: lower- and upper-case
// names, LF, CR LF and mixed line ends, "unlimited" values beyond their
// fields, ports as bare numbers or words for the board's own console, short
// and long variants of a format, binary files without PCBOARD.DAT. Each is
// run as a board starts the door, with /FD and the caller on a socket, once
// for a caller who quits at the menu and once for one who hangs up there:
// the menu is reached, the door ends with 0 and no error log, and the board
// gets its file back with only the lines the door manages changed. Broken
// files are refused: an error line in GHOUSE.ERR, the file as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dropfile/pcboard_fixtures.h"
#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

using testing::BoardPcbSys;
using testing::BoardUsersSys;
using testing::ByteDiff;
using testing::Image;

int WordAt(const std::string& bytes, std::size_t offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// `lines` each ended by one of `ends`, taken in turn.
std::string MixedEnds(const std::vector<std::string>& lines, const std::vector<std::string>& ends) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + ends[i % ends.size()];
  return out;
}

// One board's way of writing a drop file.
struct Board {
  std::string what;
  std::string config_name;  // the drop file as the configuration names it
  std::string file;         // the file on disk
  std::string content;      // what the board wrote there
  std::vector<std::pair<std::string, std::string>> beside;  // other files it wrote
  std::string config_extra;                                 // configuration lines 5 and 6
  // A text file written back: the lines expected, the managed lines with
  // what the board wrote; 0 for a line the door does not write.
  std::vector<std::string> want;
  int time_line = 0;
  int minutes = 0;
  int used_line = 0;
  bool read_only = false;
  // A binary file: checks the files the door left, `spent` minutes later.
  std::function<void(const TempDir&, int spent)> check_binary;
};

Board Named(std::string what, std::string config_name, std::string file) {
  Board b;
  b.what = std::move(what);
  b.config_name = std::move(config_name);
  b.file = std::move(file);
  return b;
}

// The minutes left as written back: no more than the board gave, no less
// than that less the minutes spent in the door.
void CheckMinutesLeft(const std::string& text, int minutes, int spent) {
  const int left = std::atoi(text.c_str());
  EXPECT_LE(left, minutes) << text;
  EXPECT_GE(left, minutes - spent - 1) << text;
}

std::vector<std::string> DoorSys52(const std::string& port) {
  // clang-format off
  return {port, "57600", "8", "1", "115200", "Y", "N", "Y", "N", "JOHN Q SMITH",
          "SPRINGFIELD, MA  ", "413-555-0100", "413-555-0101", "SECRET", "0110", "42",
          "03/14/1988", "7560", "126", "GR", "24", "N", "1,2,3", "2", "12/31/99", "17", "Z",
          "5", "9", "120", "4294967295", "01/01/70", "/bbs/main", "/bbs/gen", "Pat Sysop",
          "JQS", "00:00", "Y", "N", "N", "7", "0", "03/10/88", "09:15", "08:00", "32768",
          "1", "100", "900", "a comment ", "3", "12"};
  // clang-format on
}

std::vector<Board> Boards(int now) {
  std::vector<Board> boards;

  {  // A Linux board that runs every door on standard input/output: COM0:.
    Board b = Named("DOOR.SYS of 52 lines, CR LF, COM0:", "DOOR.SYS", "DOOR.SYS");
    const std::vector<std::string> lines = DoorSys52("COM0:");
    b.content = Joined(lines, "\r\n");
    b.want = lines;
    b.want[16] = "03-14-88";
    b.time_line = 19;
    b.minutes = 126;
    boards.push_back(b);
  }
  {  // 31 lines, LF ends, the port as a bare number, lower-case name.
    Board b = Named("door.sys of 31 lines, LF, port 1", "DOOR.SYS", "door.sys");
    std::vector<std::string> lines = DoorSys52("1");
    lines.resize(31);
    lines[16] = "03/14/88";
    b.content = Joined(lines, "\n");
    b.want = lines;
    b.want[16] = "03-14-88";
    b.want.push_back("");  // line 32 is always written
    b.time_line = 19;
    b.minutes = 126;
    boards.push_back(b);
  }
  {
    Board b = Named("callinfo.bbs, LF, port 1, unlimited limits", "CALLINFO.BBS", "callinfo.bbs");
    // clang-format off
    const std::vector<std::string> lines = {
        "JOHN Q SMITH", "3", "SPRINGFIELD, MA", "110", "45", "COLOR", "SECRET", "17", "0", "1",
        HhMm(now - 30) + "  12/10/93", "0,1,3", "2", "4294967295", "120", "4294967295",
        "413-555-0100", "12/01/93 20:30", "N", "Z", "11/30/93", "42", "24", "0", "5", "9", "ANSI",
        "REMOTE", "1", "01/01/70", "57600", "8N1", "33600/ARQ/V42BIS", "X", "", "CW"};
    // clang-format on
    b.content = Joined(lines, "\n");
    b.want = lines;
    b.time_line = 5;
    b.minutes = 45;
    b.used_line = 9;
    boards.push_back(b);
  }
  {  // Node 10 is named with a letter; a board mixing line ends; COM0.
    Board b = Named("dorinfoa.def, node 10, mixed ends, COM0", "DORINFOA.DEF", "dorinfoa.def");
    const std::vector<std::string> lines = {"THE EXAMPLE BOARD",
                                            "PAT",
                                            "SYSOP",
                                            "COM0",
                                            "57600 BAUD,N,8,1",
                                            "0",
                                            "JOHN",
                                            "SMITH",
                                            "SPRINGFIELD, MA",
                                            "1",
                                            " 110",
                                            " 126",
                                            "-1"};
    b.content = MixedEnds(lines, {"\r\n", "\n"});
    b.want = lines;
    b.time_line = 12;
    b.minutes = 126;
    boards.push_back(b);
  }
  {  // Speed 0 for a call the board thinks is local; 32 lines.
    Board b = Named("sfdoors.dat, speed 0, unlimited", "SFDOORS.DAT", "sfdoors.dat");
    // clang-format off
    const std::vector<std::string> lines = {
        "17", "JOHN Q SMITH", "SECRET", "JOHN", "0", "0", "60", "1024", "/sf/text", "TRUE", "110",
        "5", "9", "90", "34200", "70000", "FALSE", "TRUE", "/sf/msg", "/sf/files", "TRUE",
        "FALSE", "0", "1", "4294967295", "2", "4294967295", "120", "300", "900",
        "413-555-0100", "SPRINGFIELD, MA"};
    // clang-format on
    b.content = Joined(lines, "\r\n");
    b.want = lines;
    b.time_line = 7;
    b.minutes = 60;
    boards.push_back(b);
  }
  {  // Read over the DOOR.SYS beside it, which goes back as it was.
    Board b = Named("userinfo.dat beside a door.sys", "USERINFO.DAT", "userinfo.dat");
    // clang-format off
    const std::vector<std::string> lines = {
        "JOHN Q SMITH", "57600", "1", "Y", "Y", HhMm(now) + "  12-10-93", "0", "60", "ABC", "4",
        "2", "main", "7", "x", "JQS", "text", "4294967295", "200000", "12/01/93"};
    // clang-format on
    b.content = Joined(lines, "\n");
    b.beside = {{"door.sys", Joined(DoorSys52("COM0:"), "\n")}};
    b.want = lines;
    b.time_line = 8;
    b.minutes = 60;
    boards.push_back(b);
  }
  {  // A board that leaves line 15 out: the lines after it move up one.
    Board b = Named("tribbs.sys with a line left out", "TRIBBS.SYS", "tribbs.sys");
    const std::vector<std::string> lines = {"17",
                                            "JOHN Q SMITH",
                                            "SECRET",
                                            "110",
                                            "N",
                                            "Y",
                                            "60",
                                            "413-555-0100",
                                            "SPRINGFIELD, MA",
                                            "01/01/70",
                                            "2",
                                            "0",
                                            "0",
                                            "0",
                                            "Y",
                                            "The Example Board",
                                            "Pat Sysop",
                                            ""};
    b.content = Joined(lines, "\r\n");
    b.want = lines;
    b.time_line = 7;
    b.minutes = 60;
    boards.push_back(b);
  }
  {  // Read only: a call at the board's keyboard, 37 lines.
    Board b = Named("chain.txt of 37 lines, KB", "CHAIN.TXT", "chain.txt");
    // clang-format off
    std::vector<std::string> lines = {
        "17", "JQS", "JOHN Q SMITH", "", "33", "M", "0", "03/14/88", "80", "24", "110", "0", "0",
        "1", "1", "4294967295", "/bbs/gfiles", "/bbs/data", "890312.LOG", "KB", "0",
        "The Example Board", "Pat Sysop", "33000", "120", "100", "5", "900", "9", "8N1"};
    // clang-format on
    lines.insert(lines.end(), {"0", "0", "1", "0", "0", "0", "x"});
    b.content = Joined(lines, "\n");
    b.read_only = true;
    boards.push_back(b);
  }
  {
    Board b = Named("chain.txt of 30 lines, remote", "CHAIN.TXT", "CHAIN.TXT");
    // clang-format off
    const std::vector<std::string> lines = {
        "17", "JQS", "JOHN Q SMITH", "", "33", "M", "0", "03/14/88", "80", "24", "110", "0", "0",
        "1", "1", "7559.6", "/bbs/gfiles", "/bbs/data", "890312.LOG", "57600", "1",
        "The Example Board", "Pat Sysop", "33000", "120", "100", "5", "900", "9", "8N1"};
    // clang-format on
    b.content = Joined(lines, "\r\n");
    b.read_only = true;
    boards.push_back(b);
  }
  {
    Board b = Named("gtuser.bbs", "GTUSER.BBS", "gtuser.bbs");
    b.content = "A John Smith 1 2400,57600 ANSI 12/01/93 60 45 " + HhMm(now) + "\r\n";
    b.config_extra = "1\r\n1\r\n";
    b.read_only = true;
    boards.push_back(b);
  }
  {  // A board that writes PCBOARD.SYS of 148 bytes for its doors, and no
     // PCBOARD.DAT or USERS file.
    Board b = Named("pcboard.sys of 148 bytes alone", "PCBOARD.SYS", "pcboard.sys");
    const std::string pcb = BoardPcbSys()
                                .Word(52, (now + 1435) % 1440)
                                .Raw(56, HhMm(now - 5))
                                .Raw(18, "57600")
                                .Raw(125, "0")
                                .bytes +
                            std::string(20, '\0');
    b.content = pcb;
    b.check_binary = [pcb](const TempDir& dir, int spent) {
      std::string got = dir.Read("pcboard.sys");
      ASSERT_EQ(got.size(), 148u);
      CheckMinutesLeft(std::to_string(WordAt(got, 109)), 126, spent);
      got.replace(54, 2, pcb.substr(54, 2));
      got.replace(109, 2, pcb.substr(109, 2));
      EXPECT_EQ(got, pcb) << ByteDiff(got, pcb);
      EXPECT_FALSE(dir.Exists("PCBOARD.SYS"));
    };
    boards.push_back(b);
  }
  {  // USERS.SYS with zero-padded fields beside a 144-byte PCBOARD.SYS, no
     // PCBOARD.DAT.
    Board b = Named("users.sys and pcboard.sys of 144 bytes", "USERS.SYS", "users.sys");
    const std::string pcb =
        BoardPcbSys().Word(52, (now + 1435) % 1440).Raw(56, HhMm(now - 5)).Raw(125, "0").bytes +
        std::string(16, ' ');
    const std::string users_sys = BoardUsersSys().Word(222, 1234).bytes;
    b.content = users_sys;
    b.beside = {{"pcboard.sys", pcb}};
    b.check_binary = [pcb, users_sys](const TempDir& dir, int spent) {
      std::string got = dir.Read("pcboard.sys");
      ASSERT_EQ(got.size(), 144u);
      CheckMinutesLeft(std::to_string(WordAt(got, 109)), 126, spent);
      got.replace(54, 2, pcb.substr(54, 2));
      got.replace(109, 2, pcb.substr(109, 2));
      EXPECT_EQ(got, pcb) << ByteDiff(got, pcb);
      got = dir.Read("users.sys");
      ASSERT_EQ(got.size(), 258u);
      EXPECT_EQ(got[39], 1);
      got[39] = users_sys[39];
      got.replace(134, 6, users_sys.substr(134, 6));  // the time of the write
      EXPECT_EQ(got, users_sys) << ByteDiff(got, users_sys);
    };
    boards.push_back(b);
  }
  return boards;
}

void CheckWrittenBack(const Board& b, const TempDir& dir, int spent) {
  for (const auto& [name, content] : b.beside) {
    if (b.check_binary == nullptr) {
      EXPECT_EQ(dir.Read(name), content) << name;
    }
  }
  if (b.check_binary != nullptr) {
    b.check_binary(dir, spent);
    return;
  }
  const std::string got = dir.Read(b.file);
  if (b.read_only) {
    EXPECT_EQ(got, b.content) << "a read-only drop file was written";
    return;
  }
  std::vector<std::string> lines = CrLfLines(got);
  ASSERT_EQ(lines.size(), b.want.size()) << got;
  CheckMinutesLeft(lines[b.time_line - 1], b.minutes, spent);
  lines[b.time_line - 1] = b.want[b.time_line - 1];
  if (b.used_line > 0) {
    const int used = std::atoi(lines[b.used_line - 1].c_str());
    EXPECT_GE(used, 30);
    EXPECT_LE(used, 30 + spent + 1);
    lines[b.used_line - 1] = b.want[b.used_line - 1];
  }
  EXPECT_EQ(lines, b.want);
}

enum class Caller { kQuits, kHangsUp };

// Every board's call side by side, so that their welcomes pass together.
void RunCalls(Caller how) {
  const int start = MinuteOfDay();
  const std::vector<Board> boards = Boards(start);
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (const Board& b : boards) {
    auto dir = std::make_unique<TempDir>();
    dir->Write("QLIST.CFG", dir->path() + "/" + b.config_name + "\r\nTestBBS\r\nPat\r\nSysop\r\n" +
                                b.config_extra);
    dir->Write(b.file, b.content);
    for (const auto& [name, content] : b.beside) dir->Write(name, content);
    dir->Write("BBSLIST.TXT", "413-555-0123  Springfield, MA        The Example Board  &=\r\n");
    doors.push_back(std::make_unique<DoorProcess>(
        dir->path(), std::vector<std::string>{dir->File("QLIST.CFG"), "/FD"}));
    dirs.push_back(std::move(dir));
  }
  for (std::size_t i = 0; i < boards.size(); ++i) {
    EXPECT_TRUE(doors[i]->AnswerAnsiQuery()) << boards[i].what;
  }
  for (std::size_t i = 0; i < boards.size(); ++i) {
    SCOPED_TRACE(boards[i].what);
    DoorProcess& door = *doors[i];
    EXPECT_NE(door.WaitFor("Choose Option Wanted", 30000), std::string::npos) << door.received();
    if (how == Caller::kQuits)
      door.Send("Q");
    else
      door.HangUp();
  }
  for (std::size_t i = 0; i < boards.size(); ++i) {
    SCOPED_TRACE(boards[i].what);
    EXPECT_EQ(doors[i]->Wait(20000), 0);
  }
  const int spent = (MinuteOfDay() - start + 1440) % 1440;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    SCOPED_TRACE(boards[i].what);
    EXPECT_FALSE(dirs[i]->Exists("GHOUSE.ERR")) << dirs[i]->Read("GHOUSE.ERR");
    CheckWrittenBack(boards[i], *dirs[i], spent);
  }
}

TEST(BoardFiles, EachBoardsFileComesBackAfterACallerQuitsAtTheMenu) { RunCalls(Caller::kQuits); }

TEST(BoardFiles, EachBoardsFileComesBackAfterACallerHangsUpAtTheMenu) {
  RunCalls(Caller::kHangsUp);
}

// A file the door cannot run on: empty, cut off before the caller's time
// left, or bytes that are no drop file. The door logs the error and leaves
// the board's file as it was.
TEST(BoardFiles, BrokenFilesAreLoggedAndLeftAsTheyWere) {
  const std::vector<std::string> door_sys = DoorSys52("COM1:");
  struct Broken {
    const char* what;
    const char* config_name;
    const char* file;
    std::string content;
    const char* log;  // the start of the error line
  };
  const std::vector<Broken> cases = {
      {"empty door.sys", "DOOR.SYS", "door.sys", "", "Gatehouse: ERROR #  62  in Line 30  ON "},
      {"door.sys cut off in line 5", "DOOR.SYS", "door.sys", "COM1:\n57600\n8\n1\n576",
       "Gatehouse: ERROR #  62  in Line 30  ON "},
      {"door.sys of 18 lines", "DOOR.SYS", "door.sys",
       Joined({door_sys.begin(), door_sys.begin() + 18}, "\r\n"),
       "Gatehouse: ERROR #  62  in Line 30  ON "},
      {"empty callinfo.bbs", "CALLINFO.BBS", "callinfo.bbs", "",
       "Gatehouse: ERROR #  62  in Line 20  ON "},
      {"callinfo.bbs of 3 lines", "CALLINFO.BBS", "callinfo.bbs", "JOHN\n3\nTOWN\n",
       "Gatehouse: ERROR #  62  in Line 20  ON "},
      {"empty dorinfo1.def", "DORINFO1.DEF", "dorinfo1.def", "",
       "Gatehouse: ERROR #  62  in Line 40  ON "},
      {"dorinfo1.def of 11 lines", "DORINFO1.DEF", "dorinfo1.def",
       "B\r\nP\r\nS\r\nCOM1\r\n2400 BAUD\r\n0\r\nJ\r\nS\r\nT\r\n1\r\n 110\r\n",
       "Gatehouse: ERROR #  62  in Line 40  ON "},
      {"empty sfdoors.dat", "SFDOORS.DAT", "sfdoors.dat", "",
       "Gatehouse: ERROR #  62  in Line 120  ON "},
      {"sfdoors.dat of 6 lines", "SFDOORS.DAT", "sfdoors.dat", "17\nJ\nP\nJ\n2400\n1\n",
       "Gatehouse: ERROR #  62  in Line 120  ON "},
      {"empty userinfo.dat", "USERINFO.DAT", "userinfo.dat", "",
       "Gatehouse: ERROR #  62  in Line 75  ON "},
      {"empty tribbs.sys", "TRIBBS.SYS", "tribbs.sys", "",
       "Gatehouse: ERROR #  62  in Line 73  ON "},
      {"tribbs.sys of 6 lines", "TRIBBS.SYS", "tribbs.sys", "17\nJ\nP\n110\nN\nY",
       "Gatehouse: ERROR #  62  in Line 73  ON "},
      {"empty chain.txt", "CHAIN.TXT", "chain.txt", "", "Gatehouse: ERROR #  62  in Line 130  ON "},
      {"chain.txt of 10 lines", "CHAIN.TXT", "chain.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n",
       "Gatehouse: ERROR #  62  in Line 130  ON "},
      {"empty gtuser.bbs", "GTUSER.BBS", "gtuser.bbs", "",
       "Gatehouse: ERROR #  62  in Line 45  ON "},
      {"empty pcboard.sys", "PCBOARD.SYS", "pcboard.sys", "",
       "Gatehouse: ERROR #  62  in Line 50  ON "},
      {"pcboard.sys of text", "PCBOARD.SYS", "pcboard.sys", std::string(128, 'x') + "\r\n",
       "Gatehouse: ERROR #  13  in Line 50  ON "},
  };
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (const Broken& c : cases) {
    auto dir = std::make_unique<TempDir>();
    dir->Write("QLIST.CFG",
               dir->path() + "/" + c.config_name + "\r\nTestBBS\r\nPat\r\nSysop\r\n1\r\n1\r\n");
    dir->Write(c.file, c.content);
    if (std::string(c.config_name) == "USERINFO.DAT") {
      dir->Write("door.sys", Joined(door_sys, "\n"));
    }
    doors.push_back(std::make_unique<DoorProcess>(
        dir->path(), std::vector<std::string>{dir->File("QLIST.CFG"), "/FD"}));
    dirs.push_back(std::move(dir));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(doors[i]->Wait(20000), 0);
    const std::string log = dirs[i]->Read("GHOUSE.ERR");
    EXPECT_EQ(log.rfind(cases[i].log, 0), 0u) << log;
    EXPECT_EQ(dirs[i]->Read(cases[i].file), cases[i].content);
    if (std::string(cases[i].config_name) == "USERINFO.DAT") {
      EXPECT_EQ(dirs[i]->Read("door.sys"), Joined(door_sys, "\n"));
    }
  }
}

}  // namespace
}  // namespace gatehouse::e2e
