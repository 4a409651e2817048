// PCBOARD.SYS: the drop file, PCBOARD.DAT and the caller's USERS record read
// into the session, and written back changing only the bytes the door keeps.
#include "dropfile/pcboard_sys.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "base/errors.h"
#include "door/shutdown.h"
#include "door/startup.h"
#include "dropfile/pcboard_fixtures.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"

namespace gatehouse::testing {
namespace {

class PcboardSysTest : public DoorTest, protected ScratchDir {
 protected:
  PcboardSysTest() : ScratchDir("pcboardsys-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    if (const char* v = std::getenv("PCBDAT")) saved_pcbdat_ = v;
    unsetenv("PCBDAT");
    s().DropFilePath = "PCBOARD.SYS";
    // The board's own names are lower case on disk; the door asks in upper.
    std::filesystem::create_directory("main");
    Write("pcboard.sys", BoardPcbSys().bytes);
    Write("pcboard.dat", BoardPcbDat("MAIN\\USERS"));
    Write("main/users", BoardUsersFile());
  }
  void TearDown() override {
    if (saved_pcbdat_) {
      setenv("PCBDAT", saved_pcbdat_->c_str(), 1);
    } else {
      unsetenv("PCBDAT");
    }
    DoorTest::TearDown();
  }
  // The DoorError `body` threw.
  static std::optional<DoorError> ErrorOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const DoorError& e) {
      return e;
    }
    return std::nullopt;
  }
  // The files of the installation as they are now.
  std::string Files() { return Read("pcboard.sys") + "|" + Read("main/users"); }

  std::optional<std::string> saved_pcbdat_;
};

TEST_F(PcboardSysTest, ReadsTheCallFromTheDropFileAndTheCallersRecord) {
  ReadPcboardSys();
  EXPECT_EQ(s().DropFileType, 1);
  // PCBOARD.SYS
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(s().PrinterOn, 0);
  EXPECT_EQ(s().PageBell, -1);
  EXPECT_EQ(s().CallerAlarm, 0);
  EXPECT_EQ(s().SysopFlag, "X");
  EXPECT_EQ(s().ErrorCorrected, 1);
  EXPECT_EQ(s().GraphicsText, "Y");
  EXPECT_EQ(s().ColorOn, -1);
  EXPECT_EQ(s().NodeChatFlag, "U");
  EXPECT_EQ(s().PortSpeed, "38400");
  EXPECT_EQ(s().BaudRate, "19200");
  EXPECT_EQ(s().UserRecord, 2);
  EXPECT_EQ(s().FirstName, "JOHN");
  EXPECT_EQ(s().Password, "PCBPASS");
  EXPECT_EQ(s().LogonMinute, 555);
  EXPECT_EQ(s().MinutesUsed, 0);  // offset 54 is only written
  EXPECT_EQ(s().LogonTime, "09:15");
  EXPECT_EQ(s().DownloadBytesAllowed, 2048 * 1024);
  EXPECT_EQ(s().LanguageExt, "FRE ");
  EXPECT_EQ(s().UserName, "JOHN Q SMITH");
  EXPECT_EQ(s().StartTimeLeft, 126);
  EXPECT_EQ(s().NodeNumber, 3);
  EXPECT_EQ(s().ComPort, 2);
  // PCBOARD.DAT
  EXPECT_EQ(s().PcbDatPath, "PCBOARD.DAT");
  EXPECT_EQ(s().UsersPath, "MAIN\\USERS");
  // USERS record 2
  EXPECT_EQ(s().UserCity, "SPRINGFIELD, MA");
  EXPECT_EQ(s().DataPhone, "413-555-0101");
  EXPECT_EQ(s().HomePhone, "413-555-0100");
  EXPECT_EQ(s().LastCallDate, "12-10-93");
  EXPECT_EQ(s().ExpertMode, "N");
  EXPECT_EQ(s().Protocol, "Z");
  EXPECT_EQ(s().LastScanDate, "931201");
  EXPECT_EQ(s().SecurityLevel, 110);
  EXPECT_EQ(s().TimesOn, 42);
  EXPECT_EQ(s().PageLength, 23);
  EXPECT_EQ(s().Uploads, 40000 - 65536);  // a word is signed
  EXPECT_EQ(s().Downloads, 9);
  EXPECT_EQ(s().UserComment, "A COMMENT" + std::string(21, ' '));
  EXPECT_EQ(s().ExpirationDate, "940615");
}

TEST_F(PcboardSysTest, AnUnchangedCallIsWrittenBackByteForByte) {
  const std::string before = Files();
  ReadPcboardSys();
  s().TimeLeft = s().StartTimeLeft;
  s().MinutesUsed = 7;
  WritePcboardSys();
  EXPECT_EQ(Files(), before) << ByteDiff(Files(), before);
}

TEST_F(PcboardSysTest, WritesOnlyTheBytesTheDoorKeeps) {
  // A board may write PCBOARD.SYS longer than the record.
  Write("pcboard.sys", BoardPcbSys().bytes + "TAIL-OF-A-LONGER-FILE");
  ASSERT_EQ(chmod("pcboard.sys", 0640), 0);
  ReadPcboardSys();

  // What the call and the sysop changed.
  s().LocalDisplay = 0;
  s().PrinterOn = -1;
  s().CallerAlarm = -1;
  s().SysopFlag = "";
  s().GraphicsText = "N";
  s().NodeChatFlag = "A";
  s().MinutesUsed = 17;
  s().DownloadBytesAllowed = 3000 * 1024 + 1023;
  s().LanguageExt = " DE ";
  s().TimeLeft = 100;
  s().SecurityLevel = 111;
  s().PageLength = 50;
  s().TimesOn = 43;
  s().Uploads = 70000;  // kept as its low 16 bits
  s().Downloads = -1;
  s().UserCity = "BOSTON";
  s().DataPhone = "1234567890123456";  // cut to 13
  s().HomePhone = "";
  s().LastCallDate = "12-11-93";
  s().ExpertMode = "Y";
  s().Protocol = "X";
  s().LastScanDate = "931211";
  s().UserComment = "NEW";
  s().ExpirationDate = "951231";
  // Fields the door never writes back.
  s().ErrorCorrected = 0;
  s().PortSpeed = s().BaudRate = "2400";
  s().FirstName = s().UserName = s().Password = "SOMEONE ELSE";
  s().LogonMinute = 1;
  s().LogonTime = "01:01";
  s().NodeNumber = 9;
  s().ComPort = 4;
  s().StartTimeLeft = 5;
  WritePcboardSys();

  Image pcb = BoardPcbSys();
  pcb.Raw(0, " 0")
      .Raw(2, "-1")
      .Raw(6, "-1")
      .Raw(8, " ")
      .Raw(11, "N")
      .Raw(12, "A")
      .Word(54, 17)
      .Word(63, 3000)
      .Raw(80, "DE  ")
      .Word(109, 100);
  EXPECT_EQ(Read("pcboard.sys"), pcb.bytes + "TAIL-OF-A-LONGER-FILE")
      << ByteDiff(Read("pcboard.sys"), pcb.bytes + "TAIL-OF-A-LONGER-FILE");
  struct stat st {};
  ASSERT_EQ(stat("pcboard.sys", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  Image rec = BoardUsersRecord(2);
  rec.Field(25, 24, "BOSTON")
      .Raw(61, "1234567890123")
      .Field(74, 13, "")
      .Raw(87, "931211")
      .Raw(98, "Y")
      .Raw(99, "X")
      .Raw(101, "931211")
      .Byte(107, 111)
      .Word(108, 43)
      .Byte(110, 50)
      .Word(111, 70000)
      .Word(113, 0xffff)
      .Field(123, 30, "NEW")
      .Raw(185, "951231");
  const std::string want = BoardUsersRecord(1).bytes + rec.bytes + BoardUsersRecord(3).bytes;
  EXPECT_EQ(Read("main/users"), want) << ByteDiff(Read("main/users"), want);

  // Nothing left beside the files but the USERS file's lock.
  std::set<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(".")) {
    names.insert(e.path().lexically_relative(".").string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"main", "main/users", "main/users.LCK", "pcboard.dat",
                                          "pcboard.sys"}));
}

TEST_F(PcboardSysTest, FlagsAndGraphicsAreWrittenInTheirOwnForm) {
  struct Case {
    const char* flag;  // offset 0, as the board wrote it
    int display;
    const char* flag_back;
    char graphics;  // offset 11
    int color;
    const char* graphics_back;
  } cases[] = {
      {"-1", -1, "-1", 'Y', -1, "Y"}, {" 0", 0, " 0", 'N', 0, "N"},
      {"0 ", 0, " 0", '7', 0, "N"},  // any byte but "Y" is no colour
      {"  ", 0, " 0", 'y', 0, "N"},   {"1 ", 0, " 0", ' ', 0, "N"},
  };
  for (const Case& c : cases) {
    ResetSession();
    s().DropFilePath = "PCBOARD.SYS";
    Write("pcboard.sys", BoardPcbSys().Raw(0, c.flag).Byte(11, c.graphics).bytes);
    ReadPcboardSys();
    EXPECT_EQ(s().LocalDisplay, c.display) << c.flag;
    EXPECT_EQ(s().ColorOn, c.color) << c.graphics;
    s().TimeLeft = 126;
    WritePcboardSys();
    const std::string back = Read("pcboard.sys");
    EXPECT_EQ(back.substr(0, 2), c.flag_back) << c.flag;
    EXPECT_EQ(back.substr(11, 1), c.graphics_back) << c.graphics;
  }
}

TEST_F(PcboardSysTest, SpeedsSysopFlagPortAndAnotherPcbDat) {
  Write("pcboard.sys", BoardPcbSys()
                           .Raw(13, " 2400")
                           .Raw(18, "local")
                           .Raw(8, " ")
                           .Raw(125, "0")
                           .Field(25, 15, "")
                           .bytes);
  // PCBDAT names the configuration wherever it is.
  Write("other.dat", BoardPcbDat("main/users"));
  setenv("PCBDAT", "OTHER.DAT", 1);
  Write("pcboard.dat", "");
  ReadPcboardSys();
  EXPECT_EQ(s().PortSpeed, "2400");
  EXPECT_EQ(s().BaudRate, "LOCAL");
  EXPECT_EQ(s().SysopFlag, "");
  EXPECT_EQ(s().ComPort, 0);
  EXPECT_EQ(s().FirstName, "");
  EXPECT_EQ(s().PcbDatPath, "OTHER.DAT");
  EXPECT_EQ(s().UsersPath, "main/users");
  EXPECT_EQ(s().SecurityLevel, 110);
}

TEST_F(PcboardSysTest, AnEmptyConnectSpeedEndsTheDoorAtOnceWithoutAMessage) {
  Write("pcboard.sys", BoardPcbSys().Field(18, 5, "").bytes);
  std::filesystem::remove("pcboard.dat");  // never looked for
  const PcScreen before = screen();
  const std::int64_t start_ms = platform.sim().MonotonicMs();
  EXPECT_TRUE(Ends([] { ReadPcboardSys(); }));
  EXPECT_TRUE(screen() == before);
  EXPECT_EQ(screen().Bells(), 0);
  EXPECT_EQ(platform.sim().MonotonicMs(), start_ms);
}

TEST_F(PcboardSysTest, ReaderFailuresGoToTheErrorTrap) {
  // A missing PCBOARD.SYS is the missing-file check's, at line 50.
  std::filesystem::remove("pcboard.sys");
  const std::int64_t start_ms = platform.sim().MonotonicMs();
  const auto missing = ErrorOf([] { ReadDropFileAtStartup(kPcboardSys); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, 53);
  EXPECT_EQ(missing->location, 50);
  EXPECT_EQ(screen().RowText(19).substr(19, 27), "Error reading System File!!");
  EXPECT_EQ(platform.sim().MonotonicMs() - start_ms, 4000);

  struct Case {
    const char* what;
    std::function<void()> arrange;
    int code, location;
  } cases[] = {
      {"PCBOARD.SYS shorter than its record",
       [] { Write("pcboard.sys", BoardPcbSys().bytes.substr(0, 127)); }, 62, 50},
      {"empty PCBOARD.SYS", [] { Write("pcboard.sys", ""); }, 62, 50},
      {"PCBOARD.SYS of text", [] { Write("pcboard.sys", std::string(128, 'x')); }, 13, 50},
      {"flags of another shape", [] { Write("pcboard.sys", BoardPcbSys().Raw(2, "NO").bytes); }, 13,
       50},
      {"a logon minute past the day",
       [] { Write("pcboard.sys", BoardPcbSys().Word(52, 1440).bytes); }, 13, 50},
      {"control bytes in the name",
       [] { Write("pcboard.sys", BoardPcbSys().Raw(84, "JOHN\x07").bytes); }, 13, 50},
      {"PCBOARD.DAT of 118 lines", [] { Write("pcboard.dat", BoardPcbDat("MAIN\\USERS", 118)); },
       62, 51},
      {"record 0", [] { Write("pcboard.sys", BoardPcbSys().Word(23, 0).bytes); }, 63, 52},
      {"a record number above 32767",
       [] { Write("pcboard.sys", BoardPcbSys().Word(23, 40000).bytes); }, 63, 52},
      {"record 4 of 3", [] { Write("pcboard.sys", BoardPcbSys().Word(23, 4).bytes); }, 63, 52},
      {"record 4 cut short",
       [] {
         Write("pcboard.sys", BoardPcbSys().Word(23, 4).bytes);
         Write("main/users", BoardUsersFile(4).substr(0, 1599));
       },
       63, 52},
  };
  for (const Case& c : cases) {
    ResetSession();
    s().DropFilePath = "PCBOARD.SYS";
    Write("pcboard.sys", BoardPcbSys().bytes);
    Write("pcboard.dat", BoardPcbDat("MAIN\\USERS"));
    Write("main/users", BoardUsersFile());
    c.arrange();
    const std::string board = Files();
    const auto e = ErrorOf([] { ReadPcboardSys(); });
    ASSERT_TRUE(e) << c.what;
    EXPECT_EQ(e->code, c.code) << c.what;
    EXPECT_EQ(e->location, c.location) << c.what;
    EXPECT_EQ(Files(), board) << c.what;
  }
}

// Boards other than PCBoard write PCBOARD.SYS for their doors without a
// PCBOARD.DAT or a USERS file: the call runs from PCBOARD.SYS alone, which
// is all that is written back.
TEST_F(PcboardSysTest, RunsFromPcboardSysAloneWithoutPcboardDatOrTheUsersFile) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"no PCBOARD.DAT", [] { std::filesystem::remove("pcboard.dat"); }},
      {"no USERS file", [] { std::filesystem::remove("main/users"); }},
      {"a USERS file in a folder that is not there",
       [] { Write("pcboard.dat", BoardPcbDat("C:\\PCB\\MAIN\\USERS")); }},
  };
  for (const Case& c : cases) {
    ResetSession();
    s().DropFilePath = "PCBOARD.SYS";
    Write("pcboard.sys", BoardPcbSys().bytes + "TAIL");  // 132 bytes
    Write("pcboard.dat", BoardPcbDat("MAIN\\USERS"));
    Write("main/users", BoardUsersFile());
    c.arrange();
    const std::string users = Read("main/users");
    ReadPcboardSys();
    EXPECT_EQ(s().UserName, "JOHN Q SMITH") << c.what;
    EXPECT_EQ(s().UsersPath, "") << c.what;
    EXPECT_EQ(s().SecurityLevel, 0) << c.what;
    EXPECT_EQ(s().TimesOn, 1) << c.what;
    EXPECT_EQ(s().LastCallDate, "01-01-80") << c.what;
    s().TimeLeft = 120;
    s().MinutesUsed = 13;
    s().SecurityLevel = 300;  // the sysop's keys; no USERS byte to hold it
    WritePcboardSys();
    const Image pcb = BoardPcbSys().Word(54, 13).Word(109, 120);
    EXPECT_EQ(Read("pcboard.sys"), pcb.bytes + "TAIL") << c.what;
    EXPECT_EQ(Read("main/users"), users) << c.what;
  }
}

TEST_F(PcboardSysTest, AValueOutOfRangeLeavesEveryFileAsTheBoardWroteIt) {
  struct Case {
    const char* what;
    std::function<void(DoorSession&)> change;
    int code, location;
  } cases[] = {
      {"level 256", [](DoorSession& d) { d.SecurityLevel = 256; }, 5, 52},
      {"level -1", [](DoorSession& d) { d.SecurityLevel = -1; }, 5, 52},
      {"page length 256", [](DoorSession& d) { d.PageLength = 256; }, 5, 52},
      {"minutes used 32768", [](DoorSession& d) { d.MinutesUsed = 32768; }, 6, 50},
      {"32 MB allowance", [](DoorSession& d) { d.DownloadBytesAllowed = 32768 * 1024; }, 6, 50},
      {"minutes left 40000", [](DoorSession& d) { d.TimeLeft = 40000; }, 6, 50},
  };
  const std::string before = Files();
  for (const Case& c : cases) {
    ResetSession();
    s().DropFilePath = "PCBOARD.SYS";
    ReadPcboardSys();
    s().TimeLeft = 100;
    s().UserCity = "CHANGED";
    c.change(s());
    const auto e = ErrorOf([] { WritePcboardSys(); });
    ASSERT_TRUE(e) << c.what;
    EXPECT_EQ(e->code, c.code) << c.what;
    EXPECT_EQ(e->location, c.location) << c.what;
    EXPECT_EQ(Files(), before) << c.what;
  }
}

TEST_F(PcboardSysTest, TheCallersRecordIsWrittenInPlaceAmongOtherNodesChanges) {
  ReadPcboardSys();
  // Another node changes its caller's record and the board adds one.
  const std::string node2 = std::string(400, 'n');
  Write("main/users",
        BoardUsersRecord(1).bytes + BoardUsersRecord(2).bytes + node2 + BoardUsersRecord(4).bytes);
  s().TimeLeft = 126;
  s().SecurityLevel = 120;
  WritePcboardSys();
  const std::string want = BoardUsersRecord(1).bytes + BoardUsersRecord(2).Byte(107, 120).bytes +
                           node2 + BoardUsersRecord(4).bytes;
  EXPECT_EQ(Read("main/users"), want) << ByteDiff(Read("main/users"), want);

  // A file cut below the caller's record since: no record is appended, and
  // PCBOARD.SYS is left as it was.
  Write("main/users", BoardUsersRecord(1).bytes);
  const std::string pcb = Read("pcboard.sys");
  const auto e = ErrorOf([] { WritePcboardSys(); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 63);
  EXPECT_EQ(e->location, 52);
  EXPECT_EQ(Read("main/users"), BoardUsersRecord(1).bytes);
  EXPECT_EQ(Read("pcboard.sys"), pcb);
}

TEST_F(PcboardSysTest, AWholeLocalCallFromStartUpToShutdown) {
  Write("qlist.cfg", "pcboard.sys\r\nPCBoard\r\nPat\r\nSysop\r\n");
  // The board gives no first name; the connect speed says LOCAL.
  Write("pcboard.sys", BoardPcbSys().Raw(18, "LOCAL").Field(25, 15, "").Raw(125, "0").bytes);
  platform.sim().Set(DateTime{1993, 12, 10, 18, 0, 0});
  DoorStartup("QLIST.CFG");
  EXPECT_EQ(s().DropFileType, 1);
  EXPECT_EQ(s().LocalMode, 1);
  EXPECT_EQ(s().FirstName, "JOHN");
  EXPECT_EQ(s().SecurityLevel, 110);

  platform.sim().Set(DateTime{1993, 12, 10, 18, 10, 0});
  s().TimeAdjust = 5;  // the sysop took five minutes
  s().PageBell = 0;
  EXPECT_TRUE(Ends([] { DoorShutdown("N"); }));
  const Image want = BoardPcbSys()
                         .Raw(18, "LOCAL")
                         .Field(25, 15, "")
                         .Raw(125, "0")
                         .Raw(4, " 0")
                         .Word(54, 18 * 60 + 10 - 555)
                         .Word(109, 126 - 5 - 10);
  EXPECT_EQ(Read("pcboard.sys"), want.bytes) << ByteDiff(Read("pcboard.sys"), want.bytes);
  EXPECT_EQ(Read("main/users"), BoardUsersFile());
}

}  // namespace
}  // namespace gatehouse::testing
