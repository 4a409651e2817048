// What callers on today's terminals see: the door's bytes played on an
// xterm-type 80x24 screen and on an ANSI-BBS 80x25 screen, checked as the
// screen a person reads (every board of every page, every match of a long
// search, the welcome on a clean screen), and the keys those terminals send
// (DEL for Backspace, escape sequences for arrows, Home and F1) doing what
// the caller meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"
#include "e2e/terminal_model.h"
#include "support/fake_platform.h"

namespace gatehouse::e2e {
namespace {

using ansi::kCls;
using ansi::kCrLf;
using ansi::Menu;
using ansi::SearchPrompt;

// The keys of xterm-type and ANSI-BBS terminals that the door has no use
// for: arrows, Home and F1 in their CSI and SS3 forms.
const std::string kUselessKeys = "\x1b[A\x1b[B\x1b[H\x1bOP\x1bOA\x1b[1~\x1b[11~\x1b[1;5C";

// The board's last screen, on the caller's terminal before the door starts.
std::string BoardScreen() {
  std::string out = "\x1b[0m";
  for (int row = 1; row <= 20; ++row) out += "BOARD MAIN MENU LINE " + std::to_string(row) + "\r\n";
  return out + "Your choice: ";
}

class CallerScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_TERMINAL_MODEL();
    dir.Write("QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
    dir.Write("door.sys", AnsiCallerDoorSys());
  }

  // Starts a call on `list` (CR LF lines) and waits for the first menu.
  void Start(const std::string& list) {
    dir.Write("BBSLIST.TXT", list);
    door = std::make_unique<DoorProcess>(dir.path(),
                                         std::vector<std::string>{dir.File("QLIST.CFG"), "/FD"});
    ASSERT_TRUE(door->AnswerAnsiQuery());
    mark = door->WaitFor(kCls + Menu(), 20000);
    ASSERT_NE(mark, std::string::npos) << door->received();
  }

  // Sends `keys` and waits for `needle` after what was seen so far.
  void SendAndWait(std::string_view keys, std::string_view needle) {
    door->Send(keys);
    WaitFor(needle);
  }
  void WaitFor(std::string_view needle) {
    const std::size_t end = door->WaitFor(needle, 15000, mark);
    ASSERT_NE(end, std::string::npos) << "waiting for " << testing::Visible(needle);
    mark = end;
  }

  void Quit() {
    SendAndWait("Q", "reloads.");
    EXPECT_EQ(door->Wait(), 0);
    EXPECT_FALSE(dir.Exists("GHOUSE.ERR")) << dir.Read("GHOUSE.ERR");
  }

  // The screens at every pause prompt the caller was shown.
  std::vector<TerminalScreen> PauseScreens(TerminalType type) const {
    const std::string& bytes = door->received();
    std::vector<std::size_t> at = OffsetsAfter(bytes, ansi::PressEnterPrompt());
    const std::vector<std::size_t> exits = OffsetsAfter(bytes, ansi::PressEnterOrExitPrompt());
    at.insert(at.end(), exits.begin(), exits.end());
    std::sort(at.begin(), at.end());
    return ScreensAt(bytes, type, at);
  }

  TempDir dir;
  std::unique_ptr<DoorProcess> door;
  std::size_t mark = 0;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : testing::CrLfLines(text)) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Every line of `wanted` that no screen of `screens` shows whole.
std::vector<std::string> NeverSeen(const std::vector<std::string>& wanted,
                                   const std::vector<TerminalScreen>& screens) {
  std::vector<std::string> missing;
  for (const std::string& line : wanted) {
    if (std::none_of(screens.begin(), screens.end(),
                     [&](const TerminalScreen& s) { return s.Shows(line); })) {
      missing.push_back(line);
    }
  }
  return missing;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Dumps(const std::vector<TerminalScreen>& screens) {
  std::string out;
  for (const TerminalScreen& s : screens) out += s.Dump();
  return out;
}

TEST_F(CallerScreens, WelcomeOnACleanScreenAndEveryBoardOfTheView) {
  const std::string sample = ReadFile(ExamplesDir() + "/BBSLIST.TXT");
  ASSERT_GT(Lines(sample).size(), 42u) << "the sample list fills more than two pages";
  ASSERT_NO_FATAL_FAILURE(Start(sample));

  SendAndWait("V", ansi::PressEnterOrExitPrompt());
  SendAndWait("\r", ansi::PressEnterOrExitPrompt());
  SendAndWait("\r", ansi::PressEnterPrompt());
  SendAndWait("\r", Menu());
  ASSERT_NO_FATAL_FAILURE(Quit());

  const std::string seen = BoardScreen() + door->received();
  const std::string welcome_end = "kept by Pat Sysop";
  const std::size_t welcome = seen.find(welcome_end);
  ASSERT_NE(welcome, std::string::npos);
  for (TerminalType type : kCallerTerminals) {
    SCOPED_TRACE(TerminalName(type));
    const TerminalScreen first = ScreensAt(seen, type, {welcome + welcome_end.size()})[0];
    EXPECT_EQ(first.RowOf("BOARD MAIN MENU"), 0) << first.Dump();
    EXPECT_EQ(first.RowOf("Your choice"), 0) << first.Dump();
    EXPECT_EQ(first.RowOf("Welcome To Version 3.0 of The Quartermoon BBS Lister"), 2);

    const std::vector<TerminalScreen> pages = PauseScreens(type);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(NeverSeen(Lines(sample), pages), std::vector<std::string>{}) << Dumps(pages);
    for (const TerminalScreen& page : pages) {
      EXPECT_EQ(page.RowOf(" to Continue"), 23) << page.Dump();
    }
  }
}

// 28 boards of one area code among others: more than a page of matches.
std::vector<std::string> TwentyEightMatches() {
  std::vector<std::string> matches;
  for (int i = 1; i <= 28; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    matches.push_back("555-555-01" + n + "  Match Town ZZ          Match Board " + n + "  =");
  }
  return matches;
}

TEST_F(CallerScreens, EveryMatchOfALongSearchOnSomePage) {
  const std::vector<std::string> matches = TwentyEightMatches();
  std::vector<std::string> list = {"206-555-8858  Seattle WA             Puget Sound Post  ~?!"};
  list.insert(list.end(), matches.begin(), matches.end());
  list.push_back("617-555-0968  Cambridge MA           River Charles Exchange  ?!");
  ASSERT_NO_FATAL_FAILURE(Start(testing::Joined(list, "\r\n")));

  SendAndWait("S", "Search by:");
  SendAndWait("555\r", ansi::PressEnterPrompt());
  SendAndWait("\r", ansi::PressEnterPrompt());
  SendAndWait("\r", Menu());
  ASSERT_NO_FATAL_FAILURE(Quit());

  for (TerminalType type : kCallerTerminals) {
    SCOPED_TRACE(TerminalName(type));
    const std::vector<TerminalScreen> pages = PauseScreens(type);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(NeverSeen(matches, pages), std::vector<std::string>{}) << Dumps(pages);
    // A page of 21 from the top; the second starts on a cleared screen.
    EXPECT_EQ(pages[0].RowOf(matches[0]), 1) << pages[0].Dump();
    EXPECT_EQ(pages[0].RowOf(matches[20]), 21) << pages[0].Dump();
    EXPECT_EQ(pages[1].RowOf(matches[21]), 1) << pages[1].Dump();
    EXPECT_EQ(pages[1].RowOf(matches[20]), 0) << pages[1].Dump();
    for (const TerminalScreen& page : pages) {
      EXPECT_EQ(page.RowOf(" to Continue"), 23) << page.Dump();
    }
  }
}

TEST_F(CallerScreens, DeleteErasesAndArrowsHomeAndF1ChangeNothing) {
  const std::vector<std::string> list = {
      "206-555-8858  Seattle WA             Puget Sound Post  ~?!",
      "617-555-0968  Cambridge MA           River Charles Exchange  ?!",
      "617-555-6955  Boston MA              Harborside Hub  =!&",
      "618-555-1111  Alton IL               River Bend Board  =",
  };
  ASSERT_NO_FATAL_FAILURE(Start(testing::Joined(list, "\r\n")));

  // At the menu the keys are no choice at all: the next thing the caller
  // gets is the search's prompt, not the add form or a redrawn menu.
  const std::size_t at_menu = mark;
  door->Send(kUselessKeys);
  const std::string prompt = SearchPrompt("Enter the Three digit Area Code to Search by:");
  SendAndWait("S", prompt);
  EXPECT_EQ(testing::Visible(door->received().substr(at_menu, mark - at_menu)),
            testing::Visible(kCrLf + prompt));

  // In the key: the useless keys add nothing, DEL erases the 8.
  SendAndWait("6" + kUselessKeys + "18\x7f" + kUselessKeys + "7", ansi::At(13, 3, 5, "7"));
  const std::size_t typed = mark;
  SendAndWait("\r", ansi::PressEnterPrompt());
  const std::size_t paused = mark;
  SendAndWait(kUselessKeys + "\r", Menu());

  // The add form: DEL erases on screen and in the list.
  const std::string entry = "413-555-7777  Westfield MA           Whip City Link  =!";
  SendAndWait("A", ansi::At(16, 1, 0, ""));
  SendAndWait(entry.substr(0, 11) + "8\x7f" + kUselessKeys + entry.substr(11) + "\r", Menu());
  const std::size_t added = mark - Menu().size() - kCls.size();

  // Escape followed at once by a letter: the letter is the caller's choice.
  SendAndWait("\x1bQ", "reloads.");
  EXPECT_EQ(door->Wait(), 0);
  EXPECT_NE(dir.Read("BBSLIST.TXT").find(entry + "\r\n"), std::string::npos);
  EXPECT_EQ(dir.Read("BBSLIST.TXT").find('\x7f'), std::string::npos);

  for (TerminalType type : kCallerTerminals) {
    SCOPED_TRACE(TerminalName(type));
    const std::vector<TerminalScreen> at =
        ScreensAt(door->received(), type, {typed, paused, added});
    EXPECT_EQ(at[0].lines[12], "617") << at[0].Dump();
    EXPECT_EQ(at[1].lines[0], list[1]) << at[1].Dump();
    EXPECT_EQ(at[1].lines[1], list[2]) << at[1].Dump();
    EXPECT_EQ(at[1].lines[2], "") << at[1].Dump();
    EXPECT_EQ(at[2].lines[15], entry) << at[2].Dump();
  }
}

}  // namespace
}  // namespace gatehouse::e2e
