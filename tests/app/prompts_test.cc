#include "console/prompts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/list_fixture.h"
#include "screen/display.h"

namespace qlist::testing {
namespace {

using gatehouse::DoorPrint;
using gatehouse::PressEnter;
using gatehouse::PressEnterOrExit;

// The worked example of the colour codes: " Press (ENTER) to Continue " in
// light red at row 23, centred (column 26), ENTER blinking white.
const std::string kAnsiPause =
    "\x1b[23;26f\x1b[1;31;40m Press (\x1b[0m\x1b[1;37;40m\x1b[5;37;40mENTER\x1b[0m"
    "\x1b[1;31;40m) to Continue \x1b[0m";
const std::string kAnsiExitPrompt =
    "\x1b[23;19f\x1b[1;31;40m Press (\x1b[0m\x1b[1;37;40m\x1b[5;37;40mENTER\x1b[0m"
    "\x1b[1;31;40m) to Continue or (\x1b[0m\x1b[1;37;40m\x1b[5;37;40mE\x1b[0m"
    "\x1b[1;31;40m) to Exit \x1b[0m";
const std::string kPlainPause = std::string(27, ' ') + " Press (ENTER) to Continue ";
const std::string kPlainExitPrompt =
    std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit";

using PromptsTest = ListTest;

TEST_F(PromptsTest, WithAnsiThePauseSitsOnRowTwentyThreeAndTheTextGoesOnWhereItWas) {
  LocalSession();
  DoorPrint("some text", {.fore = 7, .row = 10, .col = 3});
  local().Key("x");
  PressEnter();
  EXPECT_EQ(s().InputLine, "x");
  EXPECT_EQ(Row(23), "") << "the prompt is wiped";
  EXPECT_EQ(Row(10), "  some text");
  EXPECT_EQ(s().CursorRow, 10);
  EXPECT_EQ(s().CursorCol, 12);
  DoorPrint("!", {.fore = 7});
  EXPECT_EQ(Row(10), "  some text!");
}

TEST_F(PromptsTest, WithAnsiTheCallerGetsTheColouredPromptAndNoEchoOrNewLine) {
  s().CursorRow = 10;
  s().CursorCol = 7;
  caller().Type("e");
  EXPECT_TRUE(PressEnterOrExit()) << "the caller chose to leave";
  const std::string sent = TakeSent();
  EXPECT_NE(sent.find(kAnsiExitPrompt), std::string::npos) << Visible(sent);
  EXPECT_EQ(sent.find("\x1b[1;32;40m"), std::string::npos) << "the key is not echoed";
  EXPECT_EQ(sent.find("\r\n"), std::string::npos);
  EXPECT_EQ(s().InputLine, "e");

  caller().Type("\r");
  s().CursorRow = 5;
  s().CursorCol = 7;
  PressEnter();
  const std::string pause = TakeSent();
  EXPECT_NE(pause.find(kAnsiPause), std::string::npos) << Visible(pause);
  EXPECT_EQ(pause.find("\r\n"), std::string::npos);
  EXPECT_EQ(s().InputLine, "");
  EXPECT_EQ(s().CursorRow, 5);
  DoorPrint("next", {.fore = 7});
  EXPECT_EQ(TakeSent().substr(0, 6), "\x1b[5;7f");
}

TEST_F(PromptsTest, WithAnsiAtRowTwentyThreeOneNewLineComesFirst) {
  s().CursorRow = 23;
  caller().Type("\r");
  PressEnter();
  const std::string sent = TakeSent();
  EXPECT_EQ(sent.substr(0, 4), "\r\n\r\n") << Visible(sent);
  EXPECT_NE(sent.find(kAnsiPause), std::string::npos);
}

TEST_F(PromptsTest, WithoutAnsiThePromptsFollowExactlyOneNewLine) {
  RemotePlainCaller();
  struct Case {
    const char* name;
    std::function<void()> prompt;
    int row;
    std::string want;
  } cases[] = {
      {"pause below row 23", PressEnter, 5, "\r\n" + kPlainPause},
      // DoorNewLine at row 23 sends a second CR LF.
      {"pause at row 23", PressEnter, 23, "\r\n\r\n" + kPlainPause},
      {"exit prompt below row 23", PressEnterOrExit, 5, "\r\n" + kPlainExitPrompt + "\r\n"},
      {"exit prompt at row 23", PressEnterOrExit, 23, "\r\n\r\n" + kPlainExitPrompt + "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s().CursorRow = c.row;
    caller().Type("k");
    c.prompt();
    EXPECT_EQ(Visible(TakeSent()), Visible(c.want));
    EXPECT_EQ(s().InputLine, "k");
    EXPECT_EQ(s().NoFinalNewLine, 0);
  }
}

TEST_F(PromptsTest, APauseWaitsForAKeyWithoutATimeOfItsOwn) {
  caller().At(Sec(250), "\r");
  PressEnter();
  EXPECT_EQ(Now(), Sec(250));
}

}  // namespace
}  // namespace qlist::testing
