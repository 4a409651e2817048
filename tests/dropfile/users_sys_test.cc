// USERS.SYS: the caller from USERS.SYS, the connection from the PCBOARD.SYS
// beside it, the dates from the USERS file; all three written back changing
// only the bytes the door keeps.
#include "dropfile/users_sys.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/errors.h"
#include "door/startup.h"
#include "dropfile/pcboard_fixtures.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"

namespace gatehouse::testing {
namespace {

using namespace std::string_literals;

// PCBOARD.SYS beside USERS.SYS: its password and full name are not the
// caller's (USERS.SYS has those).
Image BesidePcbSys() { return BoardPcbSys().Field(40, 12, "PCBPASS").Field(84, 25, "PCB NAME"); }

Image CallersUsersRecord() { return BoardUsersRecord(2).Raw(185, "930615"); }

std::string UsersFile() {
  return BoardUsersRecord(1).bytes + CallersUsersRecord().bytes + BoardUsersRecord(3).bytes;
}

class UsersSysTest : public DoorTest, protected ScratchDir {
 protected:
  UsersSysTest() : ScratchDir("userssys-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    if (const char* v = std::getenv("PCBDAT")) saved_pcbdat_ = v;
    unsetenv("PCBDAT");
    std::filesystem::create_directory("node1");
    std::filesystem::create_directory("main");
    Arrange();
  }
  void TearDown() override {
    if (saved_pcbdat_) {
      setenv("PCBDAT", saved_pcbdat_->c_str(), 1);
    } else {
      unsetenv("PCBDAT");
    }
    DoorTest::TearDown();
  }
  // A fresh session and the board's files of node 1.
  void Arrange() {
    ResetSession();
    s().DropFilePath = "NODE1\\USERS.SYS";
    Write("node1/users.sys", BoardUsersSys().bytes);
    Write("node1/pcboard.sys", BesidePcbSys().bytes);
    Write("node1/pcboard.dat", BoardPcbDat("MAIN\\USERS"));
    Write("main/users", UsersFile());
  }
  static std::optional<DoorError> ErrorOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const DoorError& e) {
      return e;
    }
    return std::nullopt;
  }
  std::string Files() {
    return Read("node1/users.sys") + "|" + Read("node1/pcboard.sys") + "|" + Read("main/users");
  }

  std::optional<std::string> saved_pcbdat_;
};

TEST_F(UsersSysTest, ReadsTheCallerTheConnectionAndTheDates) {
  ReadUsersSys();
  EXPECT_EQ(s().DropFileType, 2);
  // USERS.SYS
  EXPECT_EQ(s().UserName, "JOHN Q SMITH");
  EXPECT_EQ(s().UserCity, "SPRINGFIELD, MA");
  EXPECT_EQ(s().Password, "SECRET");
  EXPECT_EQ(s().DataPhone, "413-555-0101\0\0"s);  // zero bytes kept
  EXPECT_EQ(s().HomePhone, "413-555-0100");
  EXPECT_EQ(s().ExpertMode, "Y");
  EXPECT_EQ(s().Protocol, "Z");
  EXPECT_EQ(s().SecurityLevel, 110);
  EXPECT_EQ(s().TimesOn, 42);
  EXPECT_EQ(s().PageLength, 23);
  EXPECT_EQ(s().Uploads, 40000 - 65536);
  EXPECT_EQ(s().Downloads, 9);
  EXPECT_EQ(s().DailyDownloadBytes, 123456);
  EXPECT_EQ(s().UserComment, "A COMMENT");
  EXPECT_EQ(s().ElapsedTimeOn, 300);
  EXPECT_EQ(s().MessagesLeft, 12);
  // PCBOARD.SYS beside it, without its password, full name and language.
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(s().PageBell, -1);
  EXPECT_EQ(s().SysopFlag, "X");
  EXPECT_EQ(s().ErrorCorrected, 1);
  EXPECT_EQ(s().ColorOn, -1);
  EXPECT_EQ(s().NodeChatFlag, "U");
  EXPECT_EQ(s().PortSpeed, "38400");
  EXPECT_EQ(s().BaudRate, "19200");
  EXPECT_EQ(s().UserRecord, 2);
  EXPECT_EQ(s().FirstName, "JOHN");
  EXPECT_EQ(s().LogonMinute, 555);
  EXPECT_EQ(s().LogonTime, "09:15");
  EXPECT_EQ(s().DownloadBytesAllowed, 2048 * 1024);
  EXPECT_EQ(s().LanguageExt, "");
  EXPECT_EQ(s().StartTimeLeft, 126);
  EXPECT_EQ(s().NodeNumber, 3);
  EXPECT_EQ(s().ComPort, 2);
  // PCBOARD.DAT beside USERS.SYS, and the USERS file's dates.
  EXPECT_EQ(s().PcbDatPath, "NODE1\\PCBOARD.DAT");
  EXPECT_EQ(s().UsersPath, "MAIN\\USERS");
  EXPECT_EQ(s().LastCallDate, "12-10-93");
  EXPECT_EQ(s().LastScanDate, "931201");
  EXPECT_EQ(s().ExpirationDate, "930615");
}

TEST_F(UsersSysTest, TextFieldsAndTheExpertByte) {
  struct Case {
    std::string name;  // 26 bytes at offset 40
    const char* user_name;
    int expert;
    const char* expert_mode;
  } cases[] = {
      {"JOHN"s + std::string(22, '\0'), "JOHN", 0, "N"},
      {"\0\0JOHN Q\0SMITH"s + std::string(12, ' '), "JOHN Q SMITH", 1, "Y"},
      {std::string(26, '\0'), "", 2, "N"},
      {"  JOHN" + std::string(20, ' '), "JOHN", 'Y', "N"},
  };
  for (const Case& c : cases) {
    Arrange();
    Write("node1/users.sys", BoardUsersSys().Raw(40, c.name).Byte(140, c.expert).bytes);
    ReadUsersSys();
    EXPECT_EQ(s().UserName, c.user_name) << c.expert;
    EXPECT_EQ(s().ExpertMode, c.expert_mode) << c.expert;
  }
}

TEST_F(UsersSysTest, WritesBackAllThreeFilesChangingOnlyTheBytesTheDoorKeeps) {
  // A board may write more after the record.
  Write("node1/users.sys", BoardUsersSys().bytes + "MORE");
  ReadUsersSys();
  platform.sim().Set(DateTime{1993, 12, 10, 18, 7, 30});
  s().TimeAdjust = -10;  // the sysop gave ten minutes
  s().TimeLeft = 100;
  s().MinutesUsed = 17;
  s().PageBell = 0;
  s().SysopFlag = "N";
  s().SecurityLevel = 111;
  s().Protocol = "X";
  s().PageLength = 24;
  s().Uploads = 70000;
  s().Downloads = 10;
  s().DailyDownloadBytes = 5;
  // Read from USERS.SYS but never written there.
  s().UserName = s().Password = "SOMEONE ELSE";
  s().ExpertMode = "N";
  s().TimesOn = 43;
  s().UserComment = "NEW COMMENT";
  // Not written back for USERS.SYS at all.
  s().LanguageExt = "DE";
  WriteUsersSys();

  Image users_sys = BoardUsersSys();
  users_sys.Byte(39, 1)
      .Raw(134, "18:07 ")
      .Raw(141, "X")
      .Word(145, 111)
      .Byte(149, 24)
      .Word(150, 70000)
      .Word(152, 10)
      .Long(154, 5)
      .Word(220, 290)
      .Word(222, 34134);  // 15 June 1993
  EXPECT_EQ(Read("node1/users.sys"), users_sys.bytes + "MORE")
      << ByteDiff(Read("node1/users.sys"), users_sys.bytes + "MORE");

  Image pcb = BesidePcbSys();
  pcb.Raw(4, " 0").Raw(8, "N").Word(54, 17).Word(109, 100);
  EXPECT_EQ(Read("node1/pcboard.sys"), pcb.bytes) << ByteDiff(Read("node1/pcboard.sys"), pcb.bytes);

  // The caller's USERS record takes the session as it stands.
  Image rec = CallersUsersRecord();
  rec.Raw(61, "413-555-0101 ")  // the phone cut to 13, its zero byte a blank
      .Raw(98, "N")
      .Raw(99, "X")
      .Byte(107, 111)
      .Word(108, 43)
      .Byte(110, 24)
      .Word(111, 70000)
      .Word(113, 10)
      .Field(123, 30, "NEW COMMENT");
  const std::string want = BoardUsersRecord(1).bytes + rec.bytes + BoardUsersRecord(3).bytes;
  EXPECT_EQ(Read("main/users"), want) << ByteDiff(Read("main/users"), want);
}

TEST_F(UsersSysTest, MessageCountsKeepTheBoardsValueUntilTheyChange) {
  // The session holds 16 bits of the messages left: an unchanged count goes
  // back as the board wrote it, a changed one sign-extended. The messages
  // read are the board's alone.
  ReadUsersSys();
  s().TimeLeft = 126;
  WriteUsersSys();
  EXPECT_EQ(Read("node1/users.sys").substr(250, 8), Image(8, 0).Long(0, 70000).Long(4, 12).bytes);

  Arrange();
  ReadUsersSys();
  s().MessagesLeft = -2;
  WriteUsersSys();
  EXPECT_EQ(Read("node1/users.sys").substr(250, 8), Image(8, 0).Long(0, 70000).Long(4, -2).bytes);
}

TEST(DayNumber, OfYymmddDates) {
  struct Case {
    const char* date;
    long day;
  } cases[] = {
      {"930615", 34134},  // 33968 + 15 + 151
      {"000000", 0},
      {"", 0},
      {"991231", 36159 + 31 + 334},
      {"920301", 33603 + 1 + 59},  // no leap day
      {"931315", 33968 + 15},      // no month 13
      {"930015", 33968 + 15},
      {"000101", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DayNumber(c.date), c.day) << c.date;
}

// Told on the local screen, then logged by the error trap at the
// PCBOARD.SYS reader's line.
TEST_F(UsersSysTest, APcboardSysMissingOrShortIsToldAndLogged) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int code;
  } cases[] = {
      {"missing", [] { std::filesystem::remove("node1/pcboard.sys"); }, 53},
      {"127 bytes", [] { Write("node1/pcboard.sys", BesidePcbSys().bytes.substr(0, 127)); }, 62},
      {"empty", [] { Write("node1/pcboard.sys", ""); }, 62},
      {"a folder",
       [] {
         std::filesystem::remove("node1/pcboard.sys");
         std::filesystem::create_directory("node1/pcboard.sys");
       },
       75},
  };
  for (const Case& c : cases) {
    Arrange();
    c.arrange();
    screen().SetCursor(5, 10);
    const int bells = screen().Bells();
    const std::int64_t start_ms = platform.sim().MonotonicMs();
    const auto e = ErrorOf([] { ReadDropFileAtStartup(kUsersSys); });
    ASSERT_TRUE(e) << c.what;
    EXPECT_EQ(e->code, c.code) << c.what;
    EXPECT_EQ(e->location, 50) << c.what;
    EXPECT_EQ(screen().Bells(), bells + 1) << c.what;
    EXPECT_EQ(screen().RowText(5).substr(9, 25), "Error reading PCBOARD.SYS") << c.what;
    EXPECT_EQ(platform.sim().MonotonicMs() - start_ms, 4000) << c.what;
    std::filesystem::remove("node1/pcboard.sys");
  }

  // A local key ends the wait early.
  Arrange();
  std::filesystem::remove("node1/pcboard.sys");
  const std::int64_t start_ms = platform.sim().MonotonicMs();
  local().KeyAt(start_ms + 1500, " ");
  EXPECT_TRUE(ErrorOf([] { ReadDropFileAtStartup(kUsersSys); }));
  EXPECT_EQ(platform.sim().MonotonicMs() - start_ms, 1500);
}

// Boards that write USERS.SYS for their doors seldom keep a PCBOARD.DAT:
// the call runs from the two drop files, and only they are written back,
// with nothing the USERS file would have given.
TEST_F(UsersSysTest, RunsFromTheDropFilesAloneWithoutPcboardDatOrTheUsersFile) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"no PCBOARD.DAT", [] { std::filesystem::remove("node1/pcboard.dat"); }},
      {"no USERS file", [] { std::filesystem::remove("main/users"); }},
  };
  for (const Case& c : cases) {
    Arrange();
    Write("node1/users.sys", BoardUsersSys().Word(222, 1234).bytes);
    c.arrange();
    const std::string users = Read("main/users");
    ReadUsersSys();
    EXPECT_EQ(s().UsersPath, "") << c.what;
    EXPECT_EQ(s().UserName, "JOHN Q SMITH") << c.what;
    EXPECT_EQ(s().TimesOn, 42) << c.what;
    EXPECT_EQ(s().LastCallDate, "01-01-80") << c.what;
    platform.sim().Set(DateTime{1993, 12, 10, 18, 7, 30});
    s().TimeLeft = 100;
    s().SecurityLevel = 300;  // no USERS byte to hold it
    WriteUsersSys();
    Image users_sys = BoardUsersSys().Word(222, 1234);  // the board's expiry stays
    users_sys.Byte(39, 1).Raw(134, "18:07 ").Word(145, 300);
    EXPECT_EQ(Read("node1/users.sys"), users_sys.bytes)
        << c.what << "\n"
        << ByteDiff(Read("node1/users.sys"), users_sys.bytes);
    Image pcb = BesidePcbSys();
    pcb.Word(54, 0).Word(109, 100);
    EXPECT_EQ(Read("node1/pcboard.sys"), pcb.bytes) << c.what;
    EXPECT_EQ(Read("main/users"), users) << c.what;
  }
}

TEST_F(UsersSysTest, AnEmptyConnectSpeedEndsTheDoorAtOnce) {
  Write("node1/pcboard.sys", BesidePcbSys().Field(18, 5, "").bytes);
  std::filesystem::remove("node1/pcboard.dat");  // never looked for
  const PcScreen before = screen();
  const std::int64_t start_ms = platform.sim().MonotonicMs();
  EXPECT_TRUE(Ends([] { ReadUsersSys(); }));
  EXPECT_TRUE(screen() == before);
  EXPECT_EQ(platform.sim().MonotonicMs(), start_ms);
}

TEST_F(UsersSysTest, ReaderFailuresGoToTheErrorTrap) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int code, location;
  } cases[] = {
      {"no USERS.SYS", [] { std::filesystem::remove("node1/users.sys"); }, 53, 55},
      {"USERS.SYS of 257 bytes",
       [] { Write("node1/users.sys", BoardUsersSys().bytes.substr(0, 257)); }, 62, 55},
      {"PCBOARD.DAT of 28 lines",
       [] { Write("node1/pcboard.dat", BoardPcbDat("MAIN\\USERS", 28)); }, 62, 51},
      {"control bytes in the name",
       [] { Write("node1/users.sys", BoardUsersSys().Raw(40, "JOHN\x01\x02").bytes); }, 13, 55},
      {"a PCBOARD.SYS of text", [] { Write("node1/pcboard.sys", std::string(128, 'x')); }, 13, 50},
      {"record 4 of 3", [] { Write("node1/pcboard.sys", BesidePcbSys().Word(23, 4).bytes); }, 63,
       52},
  };
  for (const Case& c : cases) {
    Arrange();
    c.arrange();
    const auto e = ErrorOf([] { ReadUsersSys(); });
    ASSERT_TRUE(e) << c.what;
    EXPECT_EQ(e->code, c.code) << c.what;
    EXPECT_EQ(e->location, c.location) << c.what;
  }
}

TEST_F(UsersSysTest, AValueOutOfRangeLeavesEveryFileAsTheBoardWroteIt) {
  struct Case {
    const char* what;
    std::function<void(DoorSession&)> change;
    int code, location;
  } cases[] = {
      {"level 300 in the USERS file's byte", [](DoorSession& d) { d.SecurityLevel = 300; }, 5, 52},
      {"page length 256", [](DoorSession& d) { d.PageLength = 256; }, 5, 52},
      {"minutes left 40000", [](DoorSession& d) { d.TimeLeft = 40000; }, 6, 50},
      {"elapsed time past a word",
       [](DoorSession& d) {
         d.ElapsedTimeOn = 32767;
         d.TimeAdjust = 5;
       },
       6, 55},
  };
  const std::string before = Files();
  for (const Case& c : cases) {
    Arrange();
    ReadUsersSys();
    s().TimeLeft = 100;
    s().UserCity = "CHANGED";
    c.change(s());
    const auto e = ErrorOf([] { WriteUsersSys(); });
    ASSERT_TRUE(e) << c.what;
    EXPECT_EQ(e->code, c.code) << c.what;
    EXPECT_EQ(e->location, c.location) << c.what;
    EXPECT_EQ(Files(), before) << c.what;
  }
}

}  // namespace
}  // namespace gatehouse::testing
