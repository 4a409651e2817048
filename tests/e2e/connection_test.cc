// The caller's connection as a board hands it over: a serial port named by
// the drop file (here a pseudo-terminal standing in for it), and a telnet
// client's negotiation mixed into the caller's keys.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

using ansi::kCls;
using ansi::kCrLf;
using ansi::Menu;
using namespace std::string_view_literals;

class Connection : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
    dir.Write("BBSLIST.TXT", "413-555-0950  Springfield MA         Pioneer Valley Board  =&\r\n");
  }

  // A port of the drop file's COM port 3, with COM port 1 pointing nowhere,
  // so that the wrong port would show.
  std::map<std::string, std::string> PortEnv() const {
    return {{"GATEHOUSE_COM1", dir.File("no-such-port")}};
  }

  // Drop file written back: CR LF now, all 52 lines, the port kept.
  void ExpectWrittenBack() const {
    const std::vector<std::string> lines = CrLfLines(dir.Read("door.sys"));
    ASSERT_EQ(lines.size(), 52u) << dir.Read("door.sys");
    EXPECT_EQ(lines[0], "COM3:");
    EXPECT_EQ(lines[9], "JOHN Q SMITH");
    EXPECT_FALSE(dir.Exists("GHOUSE.ERR")) << dir.Read("GHOUSE.ERR");
  }

  TempDir dir;
};

TEST_F(Connection, WholeCallOnTheDirectPort) {
  dir.Write("door.sys", AnsiCallerDoorSys(3));
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG")}, PortEnv(), PseudoPort{"GATEHOUSE_COM3"});
  ASSERT_TRUE(door.AnswerAnsiQuery()) << door.received();
  // The first bytes: the screen cleared for a caller not yet known to take
  // ANSI (a form feed), then the ANSI query.
  EXPECT_EQ(door.received().rfind("\f \x1b[6n", 0), 0u)
      << ::testing::PrintToString(door.received());
  const std::size_t welcome = door.WaitFor(
      ansi::At(2, 5, 6, "      Welcome To Version 3.0 of The Quartermoon BBS Lister") + kCrLf);
  ASSERT_NE(welcome, std::string::npos) << door.received();
  const std::size_t menu = door.WaitFor(kCls + Menu(), 20000, welcome);
  ASSERT_NE(menu, std::string::npos) << door.received();
  termios during{};
  ASSERT_EQ(tcgetattr(door.port_slave_fd(), &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);

  // The port is raw: no CR added to line ends, the key not echoed by the
  // terminal; what follows Q is exactly the goodbye.
  door.Send("Q");
  const std::string goodbye = kCrLf + ansi::Goodbye("TestBBS");
  ASSERT_NE(door.WaitFor(goodbye, 15000, menu), std::string::npos)
      << ::testing::PrintToString(door.received().substr(menu));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.received().substr(menu), goodbye);
  ExpectWrittenBack();
  // The port's settings are put back when the door lets it go.
  termios after{};
  ASSERT_EQ(tcgetattr(door.port_slave_fd(), &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
  EXPECT_NE(after.c_oflag & OPOST, 0u);
}

TEST_F(Connection, PortHungUpAtTheMenuEndsTheCall) {
  dir.Write("door.sys", AnsiCallerDoorSys(3));
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG")}, PortEnv(), PseudoPort{"GATEHOUSE_COM3"});
  ASSERT_TRUE(door.AnswerAnsiQuery());
  ASSERT_NE(door.WaitFor(kCls + Menu(), 20000), std::string::npos) << door.received();
  door.HangUp();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));
  ExpectWrittenBack();
}

TEST_F(Connection, PortThatCannotBeOpenedEndsTheCallThroughTheCarrierWatch) {
  dir.Write("door.sys", AnsiCallerDoorSys(3));
  std::map<std::string, std::string> env = PortEnv();
  env["GATEHOUSE_COM3"] = dir.File("no-such-dir/ttyS2");
  const auto before = std::chrono::steady_clock::now();
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG")}, env);
  EXPECT_EQ(door.Wait(10000), 0);
  // Ended at its first output, not after the welcome's wait.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  ExpectWrittenBack();
  // Standard input/output are not the caller's with a direct port.
  EXPECT_EQ(door.received(), "");
}

TEST_F(Connection, TelnetNegotiationIsNotTakenAsKeys) {
  dir.Write("door.sys", AnsiCallerDoorSys(3));
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
  ASSERT_TRUE(door.AnswerAnsiQuery());
  const std::size_t menu = door.WaitFor(kCls + Menu(), 20000);
  ASSERT_NE(menu, std::string::npos) << door.received();

  // Options whose codes are menu keys as bytes: 'S' (83), 'V' (86), 'A'
  // (65); a subnegotiation whose text would be keys; a command split across
  // two writes.
  door.Send(
      "\xff\xfd\x01"                  // DO ECHO
      "\xff\xfbS"                     // WILL 83
      "\xff\xfa\x18\x00VALQ\xff\xf0"  // SB TERMINAL-TYPE IS "VALQ" SE
      "\xff\xfe\x41"                  // DONT 65
      "\xff\xf1"sv);                  // NOP
  door.Drain(100);
  door.Send("\xff");
  door.Drain(100);
  door.Send("\xfcV");  // WONT 86
  door.Drain(500);
  EXPECT_EQ(door.received().size(), menu)
      << "the menu took a key: " << door.received().substr(menu);

  // The first real key is the one acted on.
  door.Send("Q");
  const std::string goodbye = kCrLf + ansi::Goodbye("TestBBS");
  ASSERT_NE(door.WaitFor(goodbye, 15000, menu), std::string::npos)
      << ::testing::PrintToString(door.received().substr(menu));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.received().substr(menu), goodbye);
}

}  // namespace
}  // namespace gatehouse::e2e
