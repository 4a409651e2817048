// Viewing the list: ShowFile's paging, its animated path and its missing
// file, for a caller on a plain terminal (every byte sent is predictable)
// and with ANSI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/list_fixture.h"
#include "app/search.h"
#include "console/showfile.h"

namespace qlist::testing {
namespace {

using gatehouse::ShowFile;

std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "Board " + std::to_string(i) + "\r\n";
  return text;
}

// What a plain caller receives for lines `from`..`to` of Lines().
std::string Shown(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i)
    text += "Board " + std::to_string(i) + std::string(1, '\0') + "\r\n";
  return text;
}

std::string Sent(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + std::string(1, '\0') + "\r\n";
  return text;
}

// The plain prompts as a caller without ANSI gets them, the cursor below
// row 23 (one new line first; the exit prompt's own new line at row 23 sends
// a second CR LF).
const std::string kExitPrompt =
    "\r\n" + std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit\r\n\r\n";
const std::string kPauseText = std::string(27, ' ') + " Press (ENTER) to Continue ";
const std::string kPause = "\r\n" + kPauseText;

class ViewTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    RemotePlainCaller();
  }
};

TEST_F(ViewTest, PagesOfTwentyOneLinesWithTheExitPromptBetween) {
  struct Case {
    const char* name;
    int lines;
    std::string keys;  // at the exit prompts, then at the last pause
    std::string want;
  } cases[] = {
      {"empty list", 0, "\r", "\f\f" + kPause + "\f"},
      {"21 lines", 21, "\r\r", "\f\f" + Shown(1, 21) + kExitPrompt + "\f" + kPause + "\f"},
      {"22 lines", 22, "\r\r",
       "\f\f" + Shown(1, 21) + kExitPrompt + "\f" + Shown(22, 22) + kPause + "\f"},
      // Left on row 23: the pause's new line there sends two CR LF.
      {"50 lines, E at the first pause", 50, "E\r",
       "\f\f" + Shown(1, 21) + kExitPrompt + "\r\n\r\n" + kPauseText + "\f"},
      {"50 lines to the end", 50, "x\r\r\r",
       "\f\f" + Shown(1, 21) + kExitPrompt + "\f" + Shown(22, 42) + kExitPrompt + "\f" +
           Shown(43, 50) + kPause + "\f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteList(Lines(1, c.lines));
    TakeSent();
    caller().FlushInput();
    caller().Type(c.keys);
    ViewList();
    EXPECT_EQ(Visible(TakeSent()), Visible(c.want));
  }
}

TEST_F(ViewTest, LineEndsOfEveryKindAndTheLastLineWithoutOne) {
  WriteList("one\ntwo\r\nthree\rfour");
  caller().Type("\r");
  ViewList();
  EXPECT_EQ(Visible(TakeSent()),
            Visible("\f\f" + Sent({"one", "two", "three", "four"}) + kPause + "\f"));
}

TEST_F(ViewTest, ALineLongerThanTheReadWindowArrivesWhole) {
  for (const std::size_t width : {150 * 1024, 128 * 1024}) {
    const std::string wide(width, 'w');
    for (const std::string& tail : {std::string("\r\nnext\r\n"), std::string()}) {
      WriteList(wide + tail);
      TakeSent();
      caller().Type("\r");
      ViewList();
      const std::vector<std::string> lines =
          tail.empty() ? std::vector<std::string>{wide} : std::vector<std::string>{wide, "next"};
      EXPECT_EQ(TakeSent(), "\f\f" + Sent(lines) + kPause + "\f");
    }
  }
}

TEST_F(ViewTest, ASmallLetterEAlsoLeavesAndTheLetterStaysInInputLine) {
  WriteList(Lines(1, 30));
  caller().Type("e\r");
  std::string name = "  bbslist.txt ";
  ShowFile(name, 0, 1);
  EXPECT_EQ(name, "bbslist.txt");
  EXPECT_EQ(s().InputLine, "e");
  EXPECT_EQ(Visible(TakeSent()), Visible("\f" + Shown(1, 21) + kExitPrompt));
}

TEST_F(ViewTest, TheSysopSeesEachLineInWhite) {
  LocalSession();
  WriteList("first board\r\nsecond board\r\n");
  local().Key("\r");
  std::string name = "BBSLIST.TXT";
  ShowFile(name, 0, 1);
  EXPECT_EQ(Row(1), "first board");
  EXPECT_EQ(Row(2), "second board");
  EXPECT_EQ(screen().At(2, 1).attr, 0x0F);
  EXPECT_EQ(caller().sent, "");
  EXPECT_EQ(s().CursorRow, 3);
}

TEST_F(ViewTest, ACursorMovingFileIsSentInOnePieceWithoutPauses) {
  RemoteAnsiCaller();
  std::string animation;
  for (int i = 1; i <= 30; ++i)
    animation += "frame " + std::to_string(i) + (i == 3 ? "\x1b[C" : "") + "\r\n";
  WriteFile("ANIM.ANS", animation);
  std::string name = "anim.ans";
  ShowFile(name, 0, 1);
  std::string joined;
  for (int i = 1; i <= 30; ++i) joined += "frame " + std::to_string(i) + (i == 3 ? "\x1b[C" : "");
  EXPECT_EQ(Visible(TakeSent()),
            Visible("\x1b[1;37;40m\x1b[2J\x1b[H" + joined + std::string(1, '\0')));
  EXPECT_EQ(s().CursorRow, 30);
  EXPECT_EQ(Row(1).substr(0, 16), "frame 1frame 2fr");
}

TEST_F(ViewTest, OnlyTheFiveCountlessMovesMakeAFileAnimated) {
  struct Case {
    std::string seq;
    bool animated;
  } cases[] = {{"\x1b[A", true},  {"\x1b[B", true}, {"\x1b[D", true},
               {"\x1b[s", true},  {"\x1b[S", true}, {"\x1b[2C", false},
               {"\x1b[K", false}, {"[C", false},    {"\x1b\x1b[C", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Visible(c.seq));
    WriteFile("ART.TXT", "top\r\nmid" + c.seq + "\r\nend\r\n");
    TakeSent();
    std::string name = "ART.TXT";
    ShowFile(name, 0, 1);
    const std::string want = c.animated ? "\ftopmid" + c.seq + "end" + std::string(1, '\0')
                                        : "\ftop" + std::string(1, '\0') + "\r\nmid" + c.seq +
                                              std::string(1, '\0') + "\r\nend" +
                                              std::string(1, '\0') + "\r\n";
    EXPECT_EQ(Visible(TakeSent()), Visible(want));
  }
}

TEST_F(ViewTest, AMoveFarIntoTheFileOrAcrossAReadBoundaryStillCounts) {
  // Lines of 80 bytes up to `offset`, then the move; the reader looks at the
  // file 64 KiB at a time.
  for (std::size_t offset : {std::size_t{65533}, std::size_t{65534}, std::size_t{65535},
                             std::size_t{65536}, std::size_t{300001}}) {
    SCOPED_TRACE(offset);
    std::string text;
    while (text.size() + 80 <= offset) text += std::string(78, 'x') + "\r\n";
    text += std::string(offset - text.size(), 'y');
    WriteFile("BIG.ANS", text + "\x1b[A\r\nend\r\n");
    TakeSent();
    caller().Type("E");  // leaves at the first pause should the file be paged
    std::string name = "BIG.ANS";
    ShowFile(name, 0, 1);
    const std::string sent = TakeSent();
    EXPECT_EQ(Visible(sent.substr(sent.size() - 6)), Visible("[Aend" + std::string(1, '\0')));
  }
}

TEST_F(ViewTest, AMissingFileBeepsFileNotFoundAndWaitsTwoSeconds) {
  std::string name = "NOSUCH.TXT";
  ShowFile(name, 1, 1);
  EXPECT_EQ(Visible(TakeSent()), Visible("\r\nFile not found!\a\r\n"));
  EXPECT_EQ(Now(), Sec(2));
}

TEST_F(ViewTest, WithoutModeOneTheCursorGoesHomeWithoutClearing) {
  RemoteAnsiCaller();
  WriteList("only line\r\n");
  std::string name = "BBSLIST.TXT";
  ShowFile(name, 0, 0);
  EXPECT_EQ(Visible(TakeSent()),
            Visible("\x1b[1;1f\x1b[1;37;40m\x1b[0monly line" + std::string(1, '\0') + "\r\n"));
}

}  // namespace
}  // namespace qlist::testing
