// Callers straight from the network: the door as a telnet server on a TCP
// socket (and on a socket the board hands down), line-mode clients turned to
// character mode, IAC in the door's text, and UTF-8 terminals both ways.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"
#include "e2e/terminal_model.h"
#include "platform/telnet.h"

namespace gatehouse::e2e {
namespace {

// Telnet bytes, spelled out.
const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe",
                  SB = "\xfa", SE = "\xf0";
const std::string BINARY = std::string(1, '\0'), ECHO = "\x01", SGA = "\x03", NAWS = "\x1f";

const std::string kMenuTop = "\xC9" + std::string(38, '\xCD') + "\xBB";
const std::string kMenuTopUtf8 = "╔" + [] {
  std::string s;
  for (int i = 0; i < 38; ++i) s += "═";
  return s;
}() + "╗";

// The caller's side of a telnet connection as the Linux telnet client plays
// it: in line mode (keys held until Enter, which goes as CR LF) until the
// door offers to echo and to suppress go-ahead; it takes those offers,
// binary both ways and reports an 80x24 window, and then sends each key as
// it is typed (Enter as CR NUL).
class TelnetClient {
 public:
  explicit TelnetClient(DoorProcess& door) : door_(door) {}

  // Waits for the door's offer of character mode and takes it.
  bool TakeCharacterMode() {
    if (door_.WaitFor(IAC + WILL + ECHO) == std::string::npos) return false;
    if (door_.WaitFor(IAC + WILL + SGA) == std::string::npos) return false;
    door_.Send(IAC + DO + ECHO + IAC + DO + SGA + IAC + WILL + BINARY + IAC + DO + BINARY + IAC +
               WILL + NAWS + IAC + SB + NAWS + std::string("\x00\x50\x00\x18", 4) + IAC + SE);
    character_mode_ = true;
    if (!held_.empty()) door_.Send(held_);
    held_.clear();
    return true;
  }

  void Type(std::string_view keys) {
    for (const char c : keys) {
      if (character_mode_) {
        door_.Send(c == '\r' ? std::string("\r\0", 2) : std::string(1, c));
      } else {
        held_ += c == '\r' ? std::string("\r\n") : std::string(1, c);
      }
    }
  }

  // What the door sent, telnet commands taken out.
  std::string Data() const { return TelnetFilter().Filter(door_.received()); }

  // Waits until `text` shows in Data() at or after `from`.
  bool WaitForData(std::string_view text, std::size_t from = 0, int timeout_ms = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Data().find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      door_.Drain(50);
    }
    return true;
  }

 private:
  DoorProcess& door_;
  bool character_mode_ = false;
  std::string held_;
};

class TelnetCall : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
    dir.Write("door.sys", AnsiCallerDoorSys());
    dir.Write("BBSLIST.TXT", "413-555-0123  Springfield MA         Pioneer Valley Board  =&\r\n");
  }
  // Quits from the menu and checks the call ended as it should.
  void Quit(DoorProcess& door, TelnetClient& client) {
    client.Type("q");
    EXPECT_TRUE(client.WaitForData("reloads.")) << client.Data();
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(CrLfLines(dir.Read("door.sys")).size(), 52u);
    EXPECT_FALSE(dir.Exists("GHOUSE.ERR")) << dir.Read("GHOUSE.ERR");
  }
  TempDir dir;
};

// A line-mode client would hold its answer to the ANSI query in its line
// buffer: the door asks only once the client has taken character mode, and
// the caller gets the menu in ANSI and single keys work.
TEST_F(TelnetCall, LineModeClientOnTcpEndsInCharacterModeAndGetsTheAnsiMenu) {
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD", "/CP437"}, {},
                   CallerSocket{.tcp = true});
  TelnetClient client(door);
  ASSERT_NE(door.WaitFor(IAC + WILL + SGA), std::string::npos) << door.received();
  client.Type("x");  // held in the client's line buffer
  door.Drain(500);
  EXPECT_EQ(door.received().find("\x1b[6n"), std::string::npos)
      << "the query went out before the client took character mode";
  ASSERT_TRUE(client.TakeCharacterMode());
  ASSERT_TRUE(door.AnswerAnsiQuery());
  ASSERT_TRUE(client.WaitForData(kMenuTop)) << client.Data();
  EXPECT_NE(client.Data().find("\x1b[0;33;40m   " + kMenuTop), std::string::npos)
      << "the menu box in brown";
  Quit(door, client);
}

// A board that writes only DOOR32.SYS and hands the caller's socket down
// as descriptor 5 (a socket pair here: the board says it is telnet). No /FD:
// the door finds the caller by the drop file, offers character mode to the
// line-mode client, takes ANSI from the emulation line, and writes the file
// back with the time left.
TEST_F(TelnetCall, Door32SysCallOnAHandedDownSocket) {
  dir.Write("QLIST.CFG", dir.path() + "/DOOR32.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
  dir.Write(
      "door32.sys",
      "2\r\n5\r\n38400\r\nExample BBS 1.0\r\n17\r\nJohn Q Smith\r\nJQ\r\n110\r\n126\r\n1\r\n3\r\n");
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/CP437"}, {},
                   CallerSocket{.tcp = false, .handle = 5});
  TelnetClient client(door);
  ASSERT_NE(door.WaitFor(IAC + WILL + SGA), std::string::npos) << door.received();
  client.Type("x");
  ASSERT_TRUE(client.TakeCharacterMode());
  // ANSI from the drop file and the character set given: no query at all.
  ASSERT_TRUE(client.WaitForData(kMenuTop)) << client.Data();
  EXPECT_EQ(door.received().find("\x1b[6n"), std::string::npos);
  EXPECT_NE(client.Data().find("\x1b[0;33;40m   " + kMenuTop), std::string::npos);
  const std::size_t menu_end = client.Data().size();
  client.Type("s");
  ASSERT_TRUE(client.WaitForData("Area Code", menu_end));
  const std::size_t asked = client.Data().size();
  client.Type("413\r");
  ASSERT_TRUE(client.WaitForData("Pioneer Valley Board", asked));
  client.Type("\r");
  ASSERT_TRUE(client.WaitForData("Choose Option Wanted", asked));
  door.Drain(300);
  client.Type("q");
  EXPECT_TRUE(client.WaitForData("reloads.")) << client.Data();
  EXPECT_EQ(door.Wait(), 0);
  const std::vector<std::string> lines = CrLfLines(dir.Read("door32.sys"));
  ASSERT_EQ(lines.size(), 11u) << dir.Read("door32.sys");
  EXPECT_EQ(lines[1], "5");
  EXPECT_EQ(lines[5], "John Q Smith");
  EXPECT_GE(std::stoi(lines[8]), 124);
  EXPECT_LE(std::stoi(lines[8]), 126);
  EXPECT_FALSE(dir.Exists("GHOUSE.ERR")) << dir.Read("GHOUSE.ERR");
}

// The sysop guide's wrapper, started as a board that runs a door as
// "SCRIPT <node> <socket>" starts it: with the configuration naming the
// node's DOOR32.SYS, it starts the door without /FD, and the caller on the
// handed-down socket gets the menu; the drop file comes back.
TEST_F(TelnetCall, TheGuidesWrapperRunsADoor32SysCallOnTheBoardsSocket) {
  const std::string wrapper =
      std::filesystem::absolute(ExamplesDir() + "/../docs/qlist-door.sh").string();
  ASSERT_TRUE(std::filesystem::exists(wrapper)) << wrapper;
  std::filesystem::create_directory(dir.File("node3"));
  dir.Write("QLIST.CFG", dir.path() + "/node%PCBNODE%/door32.sys\nTestBBS\nPat\nSysop\nCP437\n");
  dir.Write(
      "node3/door32.sys",
      "2\r\n7\r\n38400\r\nExample BBS 1.0\r\n17\r\nJohn Q Smith\r\nJQ\r\n110\r\n126\r\n1\r\n3\r\n");
  DoorProcess door(dir.path(), {"3", "7"},
                   {{"DOOR_DIR", dir.path()},
                    {"QLIST", std::filesystem::absolute(BinDir() + "/qlist").string()}},
                   CallerSocket{.tcp = false, .handle = 7, .program = wrapper});
  TelnetClient client(door);
  ASSERT_TRUE(client.TakeCharacterMode()) << door.received() << dir.Read("stderr.log");
  ASSERT_TRUE(client.WaitForData(kMenuTop)) << client.Data();
  client.Type("q");
  EXPECT_TRUE(client.WaitForData("reloads.")) << client.Data();
  EXPECT_EQ(door.Wait(), 0);
  const std::vector<std::string> lines = CrLfLines(dir.Read("node3/door32.sys"));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[5], "John Q Smith");
  EXPECT_FALSE(dir.Exists("GHOUSE.ERR")) << dir.Read("GHOUSE.ERR");
}

// A byte 255 in the door's text would start a telnet command: it goes out
// doubled, and the caller's telnet client shows the one character.
TEST_F(TelnetCall, Byte255InAListLineGoesOutDoubled) {
  const std::string line =
      "413-555-0123  Springfield MA         Valley\xFF"
      "Board  =&";
  dir.Write("BBSLIST.TXT", line + "\r\n");
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD", "/CP437"}, {},
                   CallerSocket{.tcp = true});
  TelnetClient client(door);
  ASSERT_TRUE(client.TakeCharacterMode());
  ASSERT_TRUE(door.AnswerAnsiQuery());
  ASSERT_TRUE(client.WaitForData(kMenuTop));
  const std::size_t menu_end = client.Data().size();
  client.Type("v");
  ASSERT_TRUE(client.WaitForData(line, menu_end)) << client.Data();
  EXPECT_NE(door.received().find("Valley\xFF\xFF"
                                 "Board"),
            std::string::npos);
  EXPECT_EQ(door.received().find("Valley\xFF"
                                 "B"),
            std::string::npos);
  const std::size_t viewed = client.Data().size();
  client.Type("\r");
  ASSERT_TRUE(client.WaitForData("Choose Option Wanted", viewed));
  door.Drain(300);
  Quit(door, client);
}

// A UTF-8 terminal, told by its answer to the probe: one column for "é".
// From then on the box drawing arrives as UTF-8, and an "é" typed into a
// listing is stored as code page 437's byte 130.
TEST_F(TelnetCall, Utf8TerminalGetsUtf8AndItsTypingIsStoredAsCp437) {
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"}, {}, CallerSocket{.tcp = true});
  TelnetClient client(door);
  ASSERT_TRUE(client.TakeCharacterMode());
  ASSERT_NE(door.WaitFor("\x1b[6n"), std::string::npos);
  door.Send("\x1b[1;2R");
  ASSERT_NE(door.WaitFor("\xC3\xA9\x1b[6n"), std::string::npos) << "the probe";
  door.Send("\x1b[1;3R");
  ASSERT_TRUE(client.WaitForData(kMenuTopUtf8)) << client.Data();
  const std::string data = client.Data();
  const std::size_t probe_end = data.find("\xC3\xA9\x1b[6n") + 6;
  EXPECT_EQ(data.substr(probe_end, 3), "\b \b") << "the probe's one cell blanked";
  EXPECT_EQ(data.find_first_of("\xC9\xCD\xBB\xBA", probe_end + 3), std::string::npos)
      << "no code page 437 byte after the probe";

  const std::string entry = "413-555-7777  Montréal QC            Café Link  =!";
  const std::size_t menu_end = client.Data().size();
  client.Type("a");
  ASSERT_TRUE(client.WaitForData("Do NOT Use ANY COMMAS", menu_end));
  door.Drain(300);
  const std::size_t typed_from = client.Data().size();
  client.Type(entry + "\r");
  ASSERT_TRUE(client.WaitForData("Choose Option Wanted", typed_from));
  EXPECT_NE(client.Data().find("é", typed_from), std::string::npos) << "the echo, in UTF-8";
  EXPECT_EQ(client.Data().find('\x82', typed_from), std::string::npos);
  door.Drain(300);
  Quit(door, client);
  const std::string stored =
      "413-555-7777  Montr\x82"
      "al QC            Caf\x82 Link  =!";
  EXPECT_NE(dir.Read("BBSLIST.TXT").find(stored + "\r\n"), std::string::npos)
      << dir.Read("BBSLIST.TXT");
}

// What a UTF-8 caller reads: the menu's box drawing as box drawing, on both
// kinds of terminal.
TEST_F(TelnetCall, Utf8CallerSeesBoxDrawing) {
  SKIP_WITHOUT_TERMINAL_MODEL();
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"}, {}, CallerSocket{.tcp = true});
  TelnetClient client(door);
  ASSERT_TRUE(client.TakeCharacterMode());
  ASSERT_NE(door.WaitFor("\x1b[6n"), std::string::npos);
  door.Send("\x1b[1;2R");
  ASSERT_NE(door.WaitFor("\xC3\xA9\x1b[6n"), std::string::npos);
  door.Send("\x1b[1;3R");
  const std::string bottom = "╚" + kMenuTopUtf8.substr(3, kMenuTopUtf8.size() - 6) + "╝";
  ASSERT_TRUE(client.WaitForData(bottom)) << client.Data();
  for (TerminalType type : kCallerTerminals) {
    SCOPED_TRACE(TerminalName(type));
    const TerminalScreen screen = ScreenOf(client.Data(), type, StreamEncoding::kUtf8);
    EXPECT_EQ(screen.RowOf("   " + kMenuTopUtf8), 2) << screen.Dump();
    EXPECT_TRUE(screen.Shows("║  [Q]uit Back To The BBS              ║")) << screen.Dump();
    EXPECT_TRUE(screen.Shows(bottom)) << screen.Dump();
  }
  Quit(door, client);
}

// /UTF8 says so at once: no probe, UTF-8 from the first byte.
TEST_F(TelnetCall, Utf8WordSendsNoProbe) {
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD", "/UTF8"}, {},
                   CallerSocket{.tcp = true});
  TelnetClient client(door);
  ASSERT_TRUE(client.TakeCharacterMode());
  ASSERT_TRUE(door.AnswerAnsiQuery());
  ASSERT_TRUE(client.WaitForData(kMenuTopUtf8)) << client.Data();
  EXPECT_EQ(door.received().find("\xC3\xA9\x1b[6n"), std::string::npos);
  Quit(door, client);
}

// A CP437 terminal answers the probe two columns on: it gets the bytes of
// any call, and the probe's two cells are blanked again.
TEST_F(TelnetCall, Cp437TerminalGetsCp437AndTheProbeLeavesNoTrace) {
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"}, {}, CallerSocket{.tcp = true});
  TelnetClient client(door);
  ASSERT_TRUE(client.TakeCharacterMode());
  ASSERT_TRUE(door.AnswerAnsiQuery());  // 1;1, then 1;3 for the probe
  ASSERT_TRUE(client.WaitForData(kMenuTop)) << client.Data();
  const std::string data = client.Data();
  const std::string probe = "\xC3\xA9\x1b[6n\b\b  \b\b";
  const std::size_t probe_at = data.find(probe);
  ASSERT_NE(probe_at, std::string::npos);
  // On the caller's screen the probe leaves nothing: the screen and the
  // cursor after it are those of the query alone.
  if (TerminalModelMissing().empty()) {
    for (TerminalType type : kCallerTerminals) {
      SCOPED_TRACE(TerminalName(type));
      const std::vector<TerminalScreen> screens =
          ScreensAt(data, type, {probe_at, probe_at + probe.size()});
      EXPECT_EQ(screens[1].lines, screens[0].lines) << screens[1].Dump();
      EXPECT_EQ(screens[1].cursor_col, screens[0].cursor_col);
      EXPECT_EQ(screens[1].cursor_row, screens[0].cursor_row);
    }
  }
  Quit(door, client);
}

}  // namespace
}  // namespace gatehouse::e2e
