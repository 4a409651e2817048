// Start-up: command tail, configuration file, choice of drop-file reader,
// derived fields, the port and the carrier watch, and the ways it fails.
#include "door/startup.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "base/errors.h"
#include "door/error_banner.h"
#include "dropfile/textfile.h"
#include "platform/serial.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"

namespace gatehouse::testing {
namespace {

constexpr const char* kEnvNames[] = {"IRQ", "PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};

// 52 lines of a board's DOOR.SYS, LF line ends.
std::string BoardDoorSys(const std::string& line1 = "COM1:") {
  std::string out;
  for (int n = 1; n <= 52; ++n) {
    switch (n) {
      case 1: out += line1; break;
      case 2: out += "19200"; break;
      case 6: out += "Y"; break;
      case 10: out += "JOHN Q SMITH"; break;
      case 19: out += "126"; break;
      case 33: out += "C:\\PCB"; break;
      case 34: out += "C:\\PCB\\GEN"; break;
      default: break;
    }
    out += "\n";
  }
  return out;
}

class StartupTest : public DoorTest, protected ScratchDir {
 protected:
  StartupTest() : ScratchDir("startup-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    s().CursorRow = s().CursorCol = 0;
    for (const char* name : kEnvNames) {
      if (const char* v = std::getenv(name)) saved_env_[name] = v;
      unsetenv(name);
    }
    Config("door.sys\r\n  TestBBS  \r\n Pat \r\nSysop\r\n");
    Write("door.sys", BoardDoorSys());
  }
  void TearDown() override {
    for (const char* name : kEnvNames) {
      unsetenv(name);
      if (saved_env_.count(name)) setenv(name, saved_env_[name].c_str(), 1);
    }
    DoorTest::TearDown();
  }
  // The board's configuration file, under a lower-case name.
  void Config(const std::string& content) { Write("qlist.cfg", content); }
  // Runs start-up; the DoorError it threw, if any.
  std::optional<DoorError> Start(const std::string& tail) {
    try {
      DoorStartup(tail);
    } catch (const DoorError& e) {
      return e;
    }
    return std::nullopt;
  }
  std::string Shown() {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += screen().RowText(row) + "\n";
    return all;
  }

  std::map<std::string, std::string> saved_env_;
};

TEST_F(StartupTest, CommandTails) {
  struct Case {
    const char* tail;
    const char* irq_env;  // nullptr: unset
    int irq, fossil;
    const char* command_line;
  } cases[] = {
      {"QLIST.CFG /FD", nullptr, 0, 1, "QLIST.CFG"},
      {"qlist.cfg /5", nullptr, 5, 0, "QLIST.CFG"},
      {"   QLIST.CFG /15", nullptr, 15, 0, "QLIST.CFG"},
      {"QLIST.CFG /4 %IRQ%", "7", 7, 0, "QLIST.CFG"},
      {"QLIST.CFG * %IRQ%", nullptr, 0, 0, "QLIST.CFG"},
      {"QLIST.CFG %IRQ%", "7", 0, 0, "QLIST.CFG"},  // %IRQ% needs a "/" or "*"
      {"QLIST.CFG", nullptr, 0, 0, "QLIST.CFG"},
  };
  for (const Case& c : cases) {
    DoorTest::SetUp();  // a fresh session record
    if (c.irq_env)
      setenv("IRQ", c.irq_env, 1);
    else
      unsetenv("IRQ");
    ASSERT_EQ(Start(c.tail), std::nullopt) << c.tail;
    EXPECT_EQ(s().IrqNumber, c.irq) << c.tail;
    EXPECT_EQ(s().UseFossil, c.fossil) << c.tail;
    EXPECT_EQ(s().CommandLine, c.command_line) << c.tail;
    EXPECT_EQ(s().LocalMode, 0) << c.tail;
    EXPECT_EQ(s().DropFileType, 3) << c.tail;
  }
}

// The caller's character set: a word of the command line, else a line of
// the configuration after the fourth; none given leaves it to the probe.
TEST_F(StartupTest, CharacterSetFromTheCommandLineOrTheConfiguration) {
  struct Case {
    const char* tail;
    const char* config_extra;  // lines after the fourth
    int given, utf8, irq;
  } cases[] = {
      {"QLIST.CFG /FD", "", 0, 0, 0},
      {"QLIST.CFG /FD /UTF8", "", 1, 1, 0},
      {"qlist.cfg /utf8 /5", "", 1, 1, 5},  // the word is no interrupt number
      {"QLIST.CFG /5 /CP437", "", 1, 0, 5},
      {"QLIST.CFG /UTF8 /CP437", "", 1, 0, 0},
      {"QLIST.CFG /FD /UTF8X", "", 0, 0, 0},
      {"QLIST.CFG /FD", "UTF8\r\n", 1, 1, 0},
      {"QLIST.CFG /FD", "1\r\n1\r\nutf8\r\n", 1, 1, 0},
      {"QLIST.CFG /FD", "CP437\r\n", 1, 0, 0},
      {"QLIST.CFG /FD /CP437", "UTF8\r\n", 1, 0, 0},  // the command line wins
  };
  for (const Case& c : cases) {
    DoorTest::SetUp();
    caller().utf8 = false;
    Config(std::string("door.sys\r\nTestBBS\r\nPat\r\nSysop\r\n") + c.config_extra);
    ASSERT_EQ(Start(c.tail), std::nullopt) << c.tail;
    EXPECT_EQ(s().CharsetGiven, c.given) << c.tail << " " << c.config_extra;
    EXPECT_EQ(s().Utf8On, c.utf8) << c.tail << " " << c.config_extra;
    EXPECT_EQ(caller().utf8, c.utf8 == 1) << c.tail;
    EXPECT_EQ(s().IrqNumber, c.irq) << c.tail;
    EXPECT_EQ(s().CommandLine, "QLIST.CFG") << c.tail;
  }
}

TEST_F(StartupTest, ConfigurationAndDerivedFields) {
  platform.sim().Set(DateTime{1993, 12, 10, 18, 7, 45});
  ASSERT_EQ(Start("QLIST.CFG /FD"), std::nullopt);
  EXPECT_EQ(s().DropFilePath, "DOOR.SYS");
  EXPECT_EQ(s().BbsSoftware, "TestBBS");
  EXPECT_EQ(s().SysopFirstName, "Pat");
  EXPECT_EQ(s().SysopName, "Pat Sysop");
  EXPECT_EQ(s().FirstName, "JOHN");
  EXPECT_EQ(s().CrLf, "\r\n");
  EXPECT_EQ(s().EscChar, "\x1b");
  EXPECT_EQ(s().BackspaceChar, "\b");
  EXPECT_EQ(s().DoorStartMinute, 18 * 60 + 7);
  EXPECT_EQ(s().LastKeyTime, 18 * 3600 + 7 * 60 + 45);
  EXPECT_EQ(s().TimeLeft, 126);  // the status bar's time computation ran
  EXPECT_EQ(s().CursorRow, screen().CursorRow());
  EXPECT_EQ(s().CursorCol, screen().CursorCol());
  EXPECT_NE(screen().RowText(24).find("JOHN Q SMITH"), std::string::npos);
  EXPECT_EQ(caller().opens, 1);
  EXPECT_EQ(s().FossilStatus, kFossilSignature);
}

TEST_F(StartupTest, LocalSessions) {
  platform.sim().Set(DateTime{1993, 12, 10, 9, 5, 0});
  for (const char* tail : {"LOCAL", "local", "NOWHERE.CFG Local", "/FD LOCAL"}) {
    DoorTest::SetUp();
    ASSERT_EQ(Start(tail), std::nullopt) << tail;
    EXPECT_EQ(s().LocalMode, 1) << tail;
    EXPECT_EQ(s().UserName, "SysOp");
    EXPECT_EQ(s().FirstName, "SysOp");
    EXPECT_EQ(s().StartTimeLeft, 999);
    EXPECT_EQ(s().TimesOn, 1);
    EXPECT_EQ(s().BbsSoftware, "Local");
    EXPECT_EQ(s().ComPort, 1);
    EXPECT_EQ(s().NodeNumber, 1);
    EXPECT_EQ(s().LocalDisplay, -1);
    EXPECT_EQ(s().AnsiOn, -1);
    EXPECT_EQ(s().ColorOn, -1);
    EXPECT_EQ(s().LogonTime, "09:05");
    EXPECT_EQ(s().LogonMinute, 9 * 60 + 5);
    EXPECT_EQ(s().LastCallDate, "121093");
    EXPECT_EQ(s().BaudRate, "LOCAL");
    EXPECT_EQ(s().PortSpeed, "LOCAL");
    EXPECT_EQ(s().DropFileType, 0);
    EXPECT_EQ(caller().opens, 0) << tail;
    EXPECT_FALSE(CarrierLossEventEnabled());
  }
}

TEST_F(StartupTest, TheCarrierWatchIsArmedForARemoteCall) {
  ASSERT_EQ(Start("QLIST.CFG"), std::nullopt);
  EXPECT_TRUE(CarrierLossEventEnabled());
  caller().HangUp();
  EXPECT_TRUE(Ends([] { SerialCharWaiting(); }));
  // The watch ended the call through shutdown: DOOR.SYS written back.
  EXPECT_EQ(Read("door.sys").substr(0, 7), "COM1:\r\n");
}

// On a direct port a drop file that says the call is local opens no port.
// With /FD the board has put the caller on standard input/output whatever
// its drop file says: the call runs as a remote one.
TEST_F(StartupTest, ADropFileThatSaysLocalIsALocalCallUnlessStartedWithFd) {
  struct Case {
    const char* line1;
    const char* tail;
    int local_mode;
    int opens;
  } cases[] = {
      {"COM0:", "QLIST.CFG /4", 1, 0},  {"LOCAL", "QLIST.CFG", 1, 0},
      {"COM0:", "QLIST.CFG /FD", 0, 1}, {"0", "QLIST.CFG /FD", 0, 1},
      {"KB", "QLIST.CFG /FD", 0, 1},    {"1", "QLIST.CFG /FD", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line1) + " " + c.tail);
    ResetSession();
    caller().opens = 0;
    Write("door.sys", BoardDoorSys(c.line1));
    ASSERT_EQ(Start(c.tail), std::nullopt);
    EXPECT_EQ(s().DropFileType, 3);
    EXPECT_EQ(s().LocalMode, c.local_mode);
    EXPECT_EQ(caller().opens, c.opens);
  }
}

TEST_F(StartupTest, EnvironmentReferencesInTheDropFilePath) {
  setenv("PCBDRIVE", "C:", 1);
  setenv("PCBDIR", "\\pcb", 1);
  EXPECT_EQ(ExpandDropPathVariables("%PCBDRIVE%%PCBDIR%\\PCBOARD.SYS%PCBDRIVE%"),
            "C:\\pcb\\PCBOARD.SYS%PCBDRIVE%");
  EXPECT_EQ(ExpandDropPathVariables("X%PCBNODE%Y%WCNODEID%Z"), "XYZ");
  setenv("PCBNODE", "3", 1);
  setenv("WCNODEID", "12", 1);
  EXPECT_EQ(ExpandDropPathVariables("N%PCBNODE%\\%WCNODEID%\\DOOR.SYS"), "N3\\12\\DOOR.SYS");

  // Through the configuration file: the path is upper-cased first, the value
  // inserted as it is.
  std::filesystem::create_directory("node3");
  Write("node3/door.sys", BoardDoorSys());
  setenv("PCBNODE", dir_.c_str(), 1);
  Config("%pcbnode%/NODE3/door.sys\r\nB\r\nP\r\nS\r\n");
  ASSERT_EQ(Start("QLIST.CFG"), std::nullopt);
  EXPECT_EQ(s().DropFilePath, dir_.string() + "/NODE3/DOOR.SYS");
  EXPECT_EQ(s().UserName, "JOHN Q SMITH");
}

TEST_F(StartupTest, TheDropFileFormatIsChosenByName) {
  // None of the named files exists: each format's reader is reached, takes
  // its type and stops the door at its own missing-file line.
  struct Case {
    const char* path;
    int type;
    int location;
  } cases[] = {
      {"PCBOARD.SYS", 1, 50},     {"C:\\PCB\\USERS.SYS", 2, 55},     {"CALLINFO.BBS", 4, 20},
      {"CHAIN.TXT", 5, 130},      {"DORINFO1.DEF", 6, 40},           {"\\WC\\DORINFO.DEF", 6, 40},
      {"X\\DORINFOA.DEF", 6, 40}, {"SFDOORS.DAT", 7, 120},           {"GTUSER.BBS", 9, 45},
      {"TRIBBS.SYS", 10, 73},     {"/bbs/node3/door32.sys", 11, 32},
  };
  for (const Case& c : cases) {
    DoorTest::SetUp();
    Config(std::string(c.path) + "\r\nB\r\nP\r\nS\r\n");
    const std::optional<DoorError> e = Start("QLIST.CFG");
    ASSERT_TRUE(e.has_value()) << c.path;
    EXPECT_EQ(e->code, 53) << c.path;
    EXPECT_EQ(e->location, c.location) << c.path;
    EXPECT_EQ(s().DropFileType, c.type) << c.path;
  }
}

TEST_F(StartupTest, UserinfoReadsTheDoorSysBesideItFirst) {
  std::filesystem::create_directory("node1");
  Write("node1/door.sys", BoardDoorSys());
  Config("node1\\userinfo.dat\r\nB\r\nP\r\nS\r\n");
  const std::optional<DoorError> e = Start("QLIST.CFG");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->code, 53);  // no USERINFO.DAT over it
  EXPECT_EQ(e->location, 75);
  EXPECT_EQ(s().UserName, "JOHN Q SMITH");  // from the DOOR.SYS beside it
  EXPECT_EQ(s().DropFilePath, "NODE1\\USERINFO.DAT");
  EXPECT_EQ(s().SavedDropPath, "NODE1\\USERINFO.DAT");

  // Without the DOOR.SYS the DOOR.SYS reader stops the door.
  DoorTest::SetUp();
  std::filesystem::remove("node1/door.sys");
  const std::optional<DoorError> missing = Start("QLIST.CFG");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->code, 53);
  EXPECT_EQ(missing->location, 30);
}

TEST_F(StartupTest, GtuserTakesPortAndNodeFromConfigurationLinesFiveAndSix) {
  struct Case {
    const char* extra_lines;
    int port, node;
  } cases[] = {
      {"", 1, 1},
      {"3\r\n", 3, 1},
      {"3\r\n4\r\n", 3, 4},
      {"0\r\n-2\r\n", 1, 1},
  };
  for (const Case& c : cases) {
    DoorTest::SetUp();
    Config(std::string("GTUSER.BBS\r\nB\r\nP\r\nS\r\n") + c.extra_lines);
    const std::optional<DoorError> e = Start("QLIST.CFG");
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->location, 45);
    EXPECT_EQ(s().ComPort, c.port) << Visible(c.extra_lines);
    EXPECT_EQ(s().NodeNumber, c.node) << Visible(c.extra_lines);
  }
}

TEST_F(StartupTest, DosBelowThreeIsRefused) {
  platform.dos_major = 2;
  EXPECT_TRUE(Ends([this] { Start("QLIST.CFG /FD"); }));
  // Two bells with the DOS message, one more with the shutdown's banner for
  // a drop file never read.
  EXPECT_EQ(screen().Bells(), 3);
  EXPECT_NE(Shown().find("Error writing System File!!"), std::string::npos);
  EXPECT_EQ(platform.sim().MonotonicMs(), Sec(3 + 4));
  EXPECT_EQ(caller().opens, 0);
  EXPECT_EQ(Read("door.sys"), BoardDoorSys());
}

TEST_F(StartupTest, DosBelowThreeInALocalSessionReturnsToDos) {
  platform.dos_major = 2;
  EXPECT_TRUE(Ends([this] { Start("LOCAL"); }));
  EXPECT_EQ(screen().Bells(), 2);
  EXPECT_NE(Shown().find("Returning you to DOS"), std::string::npos);
  EXPECT_EQ(Shown().find("Error writing System File!!"), std::string::npos);
  EXPECT_EQ(platform.sim().MonotonicMs(), Sec(3));
}

TEST_F(StartupTest, NoConfigurationNamed) {
  for (const char* tail : {"", "    "}) {
    DoorTest::SetUp();
    const int bells = screen().Bells();
    EXPECT_TRUE(Ends([&] { Start(tail); })) << "[" << tail << "]";
    EXPECT_EQ(screen().Bells(), bells + 1);
    ExpectErrorBanner(screen());
    EXPECT_EQ(screen().RowText(20).substr(19, 41), "No Configuration file has been specified!");
    EXPECT_EQ(caller().sent, "");
  }
  EXPECT_EQ(platform.sim().MonotonicMs(), Sec(3 + 3));
}

TEST_F(StartupTest, ConfigurationFileFailuresGoToTheTrap) {
  const std::optional<DoorError> missing = Start("NOSUCH.CFG");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->code, 53);

  DoorTest::SetUp();
  Config("door.sys\r\nTestBBS\r\nPat\r\n");
  const std::optional<DoorError> short_file = Start("QLIST.CFG");
  ASSERT_TRUE(short_file.has_value());
  EXPECT_EQ(short_file->code, 62);

  DoorTest::SetUp();
  Config("nope\\door.sys\r\nTestBBS\r\nPat\r\nSysop\r\n");
  const std::optional<DoorError> no_drop = Start("QLIST.CFG");
  ASSERT_TRUE(no_drop.has_value());
  EXPECT_EQ(no_drop->code, 53);
  EXPECT_EQ(no_drop->location, 30);
  EXPECT_NE(Shown().find("Error reading System File!!"), std::string::npos);
}

TEST_F(StartupTest, AnUnknownDropFileNameShowsTheFormats) {
  Config("C:\\BBS\\DROP.TXT\r\nTestBBS\r\nPat\r\nSysop\r\n");
  EXPECT_TRUE(Ends([this] { Start("QLIST.CFG"); }));
  int row = 1;
  while (row < 23 && screen().RowText(row).rfind("Configuration error!", 0) != 0) ++row;
  ASSERT_LT(row, 23) << Shown();
  EXPECT_EQ(screen().RowText(row - 1), std::string(80, ' '));
  EXPECT_EQ(TrimBlanks(screen().RowText(row)),
            "Configuration error!  You must specify the path to one of the following:");
  EXPECT_EQ(TrimBlanks(screen().RowText(row + 1)),
            "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
  EXPECT_EQ(TrimBlanks(screen().RowText(row + 2)),
            "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS or TRIBBS.SYS");
  EXPECT_EQ(screen().Bells(), 1);
  EXPECT_EQ(platform.sim().MonotonicMs(), Sec(3));
  EXPECT_EQ(caller().sent, "");
}

// DOOR32.SYS names the connection: the socket of line 2 as a telnet one
// (standard input/output with /FD), the serial port of line 2, or none.
TEST_F(StartupTest, Door32SysOpensTheConnectionItNames) {
  struct Case {
    const char* type;
    const char* tail;
    int opens;
    bool fossil;
    int handle, port;
    bool telnet;
  } cases[] = {
      {"2", "QLIST.CFG", 1, true, 6, 0, true},    {"2", "QLIST.CFG /FD", 1, true, -1, 0, true},
      {"1", "QLIST.CFG", 1, false, -1, 6, false}, {"1", "QLIST.CFG /FD", 1, true, -1, 6, false},
      {"0", "QLIST.CFG", 0, false, -1, 0, false},
  };
  for (const Case& c : cases) {
    DoorTest::SetUp();
    caller().opens = 0;
    Config("door32.sys\r\nTestBBS\r\nPat\r\nSysop\r\n");
    Write("door32.sys", std::string(c.type) + "\r\n6\r\n38400\r\nExample BBS\r\n1\r\n" +
                            "John Q Smith\r\nJQ\r\n110\r\n126\r\n1\r\n3\r\n");
    ASSERT_EQ(Start(c.tail), std::nullopt) << c.type << " " << c.tail;
    EXPECT_EQ(s().DropFileType, 11);
    EXPECT_EQ(s().LocalMode, c.opens == 0 ? 1 : 0);
    EXPECT_EQ(caller().opens, c.opens) << c.type << " " << c.tail;
    if (c.opens == 0) continue;
    const SerialOpenParams& p = caller().last_open;
    EXPECT_EQ(p.fossil, c.fossil) << c.type << " " << c.tail;
    EXPECT_EQ(p.handle, c.handle) << c.type << " " << c.tail;
    EXPECT_EQ(p.port, c.port) << c.type << " " << c.tail;
    EXPECT_EQ(p.telnet, c.telnet) << c.type << " " << c.tail;
  }
}

// A socket the door cannot use ends the call as a missing driver does, and
// the sysop's log says which line to look at.
TEST_F(StartupTest, Door32SysSocketThatIsNoneEndsTheCallAndIsLogged) {
  caller().fossil_answer = 0;
  Config("door32.sys\r\nTestBBS\r\nPat\r\nSysop\r\n");
  Write("door32.sys", "2\r\n99999\r\n38400\r\nB\r\n1\r\nJ S\r\nJ\r\n10\r\n60\r\n1\r\n1\r\n");
  EXPECT_TRUE(Ends([this] { Start("QLIST.CFG"); }));
  EXPECT_EQ(caller().last_open.handle, -2) << "a number no descriptor has";
  EXPECT_NE(caller().sent.find("Fossil driver not initialized!"), std::string::npos);
  EXPECT_NE(Read("QLIST.LOG").find("DOOR32.SYS: line 2 names 99999"), std::string::npos)
      << Read("QLIST.LOG");
}

TEST_F(StartupTest, AFossilThatDoesNotAnswerEndsTheCallWithAGoodbye) {
  caller().fossil_answer = 0;
  EXPECT_TRUE(Ends([this] { Start("QLIST.CFG /FD"); }));
  EXPECT_EQ(s().FossilStatus, 0);
  EXPECT_NE(caller().sent.find("Fossil driver not initialized!"), std::string::npos);
  EXPECT_EQ(screen().RowText(10).substr(24, 30), "Fossil driver not initialized!");  // centred
  EXPECT_NE(caller().sent.find("reloads."), std::string::npos);
  EXPECT_GE(platform.sim().MonotonicMs(), Sec(5));
  // Shutdown wrote the drop file back (CR LF now).
  EXPECT_EQ(Read("door.sys").substr(0, 7), "COM1:\r\n");
}

// Every way start-up fails leaves a line in the sysop's log that names the
// file to fix; a call that starts leaves its start there.
TEST_F(StartupTest, TheSysopsLogNamesTheFileOfEachFailure) {
  struct Case {
    const char* name;
    const char* config;  // nullptr: no configuration file
    const char* tail;
    std::string logged;
  } const cases[] = {
      {"no configuration named", nullptr, "/FD",
       "node ?: no configuration file on the command line"},
      {"a missing configuration", nullptr, "nowhere/qlist.cfg /FD",
       "/nowhere/qlist.cfg: the configuration file does not exist"},
      {"a short configuration", "door.sys\r\nTestBBS\r\nPat\r\n", "qlist.cfg /FD",
       "/qlist.cfg: the configuration file has fewer than four lines"},
      {"a misspelled drop file", "dor.sys\r\nTestBBS\r\nPat\r\nSysop\r\n", "qlist.cfg /FD",
       "node ?: " + std::filesystem::current_path().string() +
           "/qlist.cfg: line 1 names \"dor.sys\", which is none of the drop files"},
      {"a missing drop file", "node7/door.sys\r\nTestBBS\r\nPat\r\nSysop\r\n", "qlist.cfg /FD",
       "/NODE7/DOOR.SYS: the drop file does not exist"},
      {"a call that starts", "door.sys\r\nTestBBS\r\nPat\r\nSysop\r\n", "qlist.cfg /FD",
       "/door.sys: call started: JOHN Q SMITH, 126 minutes left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorTest::SetUp();
    std::filesystem::remove("QLIST.LOG");
    std::filesystem::remove("qlist.cfg");
    if (c.config != nullptr) Config(c.config);
    try {
      Start(c.tail);
    } catch (const ProgramEnd&) {
    }
    EXPECT_NE(Read("QLIST.LOG").find(c.logged), std::string::npos) << Read("QLIST.LOG");
  }
}

}  // namespace
}  // namespace gatehouse::testing
