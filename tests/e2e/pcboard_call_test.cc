// A call from a PCBoard: a configuration file naming PCBOARD.SYS or
// USERS.SYS, with PCBOARD.DAT and the USERS file beside them, the caller on a
// socket as the door's standard input/output; the board's files as the door
// leaves them.
#include <gtest/gtest.h>

#include <string>

#include "dropfile/pcboard_fixtures.h"
#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

using testing::BoardPcbDat;
using testing::BoardPcbSys;
using testing::BoardUsersFile;
using testing::BoardUsersSys;
using testing::ByteDiff;
using testing::Image;

int WordAt(const std::string& bytes, std::size_t offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

class PcboardCall : public ::testing::Test {
 protected:
  void SetUp() override {
    start_minute = MinuteOfDay();
    // Logged on to the board five minutes ago.
    logon_minute = (start_minute + 1440 - 5) % 1440;
    pcb = BoardPcbSys().Word(52, logon_minute).Raw(56, HhMm(logon_minute)).Raw(125, "1");
    dir.Write("pcboard.sys", pcb.bytes);
    dir.Write("pcboard.dat", BoardPcbDat(dir.path() + "/USERS"));
    dir.Write("USERS", BoardUsersFile());
    dir.Write("BBSLIST.TXT", "413-555-0123  Springfield, MA        The Example Board  &=\r\n");
  }
  void Config(const std::string& drop_file) {
    dir.Write("QLIST.CFG", dir.path() + "/" + drop_file + "\r\nPCBoard\r\nPat\r\nSysop\r\n");
  }
  // The minutes since `start_minute`.
  int Spent() const { return (MinuteOfDay() - start_minute + 1440) % 1440; }
  // Checks the minutes used and left that the door wrote into `got` (a
  // PCBOARD.SYS), then puts the board's values there for the byte compare.
  void TakeTimes(std::string& got) {
    const int spent = Spent();
    const int left = WordAt(got, 109);
    EXPECT_GE(left, 126 - spent - 1);
    EXPECT_LE(left, 126);
    const int used = WordAt(got, 54);
    EXPECT_GE(used, 5);
    EXPECT_LE(used, 5 + spent + 1);
    got.replace(54, 2, pcb.bytes.substr(54, 2));
    got.replace(109, 2, pcb.bytes.substr(109, 2));
  }

  TempDir dir;
  int start_minute = 0;
  int logon_minute = 0;
  Image pcb{0, 0};
};

TEST_F(PcboardCall, CallerQuitsAtTheMenuAndTheBoardGetsItsFilesBack) {
  Config("PCBOARD.SYS");
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
  ASSERT_TRUE(door.AnswerAnsiQuery());
  ASSERT_NE(door.WaitFor("[Q]uit Back To The BBS", 20000), std::string::npos) << door.received();
  door.Drain(200);
  door.Send("Q");
  ASSERT_NE(door.WaitFor("Thank you for using "), std::string::npos) << door.received();
  EXPECT_EQ(door.Wait(), 0);

  std::string got = dir.Read("pcboard.sys");
  ASSERT_EQ(got.size(), 128u);
  TakeTimes(got);
  EXPECT_EQ(got, pcb.bytes) << ByteDiff(got, pcb.bytes);
  EXPECT_EQ(dir.Read("USERS"), BoardUsersFile()) << ByteDiff(dir.Read("USERS"), BoardUsersFile());
  EXPECT_FALSE(dir.Exists("GHOUSE.ERR"));
  EXPECT_FALSE(dir.Exists("PCBOARD.SYS"));  // the board's file replaced, no twin
}

TEST_F(PcboardCall, UsersSysCallerHangsUpAndAllThreeFilesAreWrittenBack) {
  Image users_sys = BoardUsersSys();
  dir.Write("users.sys", users_sys.bytes);
  Config("USERS.SYS");
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
  ASSERT_TRUE(door.AnswerAnsiQuery());
  ASSERT_NE(door.WaitFor("Choose Option Wanted", 20000), std::string::npos) << door.received();
  door.HangUp();
  EXPECT_EQ(door.Wait(), 0);
  const int end_minute = MinuteOfDay();

  std::string got = dir.Read("pcboard.sys");
  ASSERT_EQ(got.size(), 128u);
  TakeTimes(got);
  EXPECT_EQ(got, pcb.bytes) << ByteDiff(got, pcb.bytes);

  // USERS.SYS: updated, the time of the write, the expiry day number of
  // 15 June 1994.
  got = dir.Read("users.sys");
  ASSERT_EQ(got.size(), 258u);
  const std::string written_at = got.substr(134, 6);
  EXPECT_TRUE(written_at == HhMm(end_minute) + " " ||
              written_at == HhMm((end_minute + 1439) % 1440) + " ")
      << written_at;
  got.replace(134, 6, users_sys.bytes.substr(134, 6));
  users_sys.Byte(39, 1).Word(222, 34333 + 15 + 151);
  EXPECT_EQ(got, users_sys.bytes) << ByteDiff(got, users_sys.bytes);

  // The caller's USERS record takes the session: the data phone of
  // USERS.SYS cut to 13 bytes, its zero byte a blank, the expert byte "Y".
  const Image rec = testing::BoardUsersRecord(2).Raw(61, "413-555-0101 ").Raw(98, "Y");
  const std::string want =
      testing::BoardUsersRecord(1).bytes + rec.bytes + testing::BoardUsersRecord(3).bytes;
  EXPECT_EQ(dir.Read("USERS"), want) << ByteDiff(dir.Read("USERS"), want);
  EXPECT_FALSE(dir.Exists("GHOUSE.ERR"));
}

TEST_F(PcboardCall, AnEmptyConnectSpeedSendsTheCallerBackAtOnce) {
  Config("PCBOARD.SYS");
  const Image quiet = BoardPcbSys().Field(18, 5, "");
  dir.Write("pcboard.sys", quiet.bytes);
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.received(), "");
  EXPECT_EQ(dir.Read("pcboard.sys"), quiet.bytes);
  EXPECT_EQ(dir.Read("USERS"), BoardUsersFile());
  EXPECT_FALSE(dir.Exists("GHOUSE.ERR"));
}

TEST_F(PcboardCall, FailuresAreLoggedWithTheirCodeAndLine) {
  struct Case {
    const char* what;
    const char* drop_file;  // as the configuration names it
    const char* remove;     // a file of the installation taken away
    const char* log;
  } cases[] = {
      {"no PCBOARD.SYS", "PCBOARD.SYS", "pcboard.sys", "Gatehouse: ERROR #  53  in Line 50  ON "},
      {"USERS.SYS without the PCBOARD.SYS beside it", "USERS.SYS", "pcboard.sys",
       "Gatehouse: ERROR #  53  in Line 50  ON "},
  };
  for (const Case& c : cases) {
    SetUp();
    std::remove(dir.File("GHOUSE.ERR").c_str());
    dir.Write("users.sys", BoardUsersSys().bytes);
    std::remove(dir.File(c.remove).c_str());
    Config(c.drop_file);
    DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
    EXPECT_EQ(door.Wait(20000), 0) << c.what;
    const std::string log = dir.Read("GHOUSE.ERR");
    EXPECT_EQ(log.rfind(c.log, 0), 0u) << c.what << ": " << log;
    if (c.remove != std::string("pcboard.sys")) {
      EXPECT_EQ(dir.Read("pcboard.sys"), pcb.bytes) << c.what;
    }
  }
}

}  // namespace
}  // namespace gatehouse::e2e
