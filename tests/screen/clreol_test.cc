#include "screen/clreol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/serial.h"
#include "screen/display.h"
#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

using DoorClsTest = DoorTest;

void FillTextRows(PcScreen& screen) {
  for (int r = 1; r <= 23; ++r) screen.PutCell(r, 5, 'x', 0x07);
}

TEST_F(DoorClsTest, FoldsTheBackgroundInPlace) {
  RemoteAnsiCaller();
  struct {
    int back, folded;
    const char* backSeq;
  } cases[] = {{0, 0, "40m"},  {7, 7, "47m"},  {8, 0, "40m"},  {12, 4, "41m"},
               {15, 7, "47m"}, {16, 0, "40m"}, {23, 7, "47m"}, {24, 0, "40m"},
               {31, 7, "47m"}, {32, 0, "40m"}, {40, 0, "40m"}, {-3, -3, "40m"}};
  for (const auto& c : cases) {
    caller().sent.clear();
    int back = c.back;
    DoorCls(back);
    EXPECT_EQ(back, c.folded) << c.back;
    EXPECT_EQ(Visible(caller().sent), Visible(std::string("\e[1;37;") + c.backSeq + "\e[2J\e[H"))
        << c.back;
  }
}

TEST_F(DoorClsTest, AnsiCallerBothScreensClearedAndBarRedrawn) {
  RemoteAnsiCaller();
  FillTextRows(screen());
  s().CursorRow = 12;
  s().CursorCol = 40;
  DoorCls();
  // ESC[H too: xterm-type terminals do not home on ESC[2J.
  EXPECT_EQ(Visible(caller().sent), Visible("\e[1;37;40m\e[2J\e[H"));
  EXPECT_EQ(s().CursorRow, 1);
  EXPECT_EQ(s().CursorCol, 1);
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(screen().RowText(r), std::string(80, ' ')) << r;
  EXPECT_EQ(screen().At(24, 1).attr, 0x4E) << "the status bar is drawn again";
  EXPECT_EQ(screen().CursorRow(), 1);
  EXPECT_EQ(screen().CursorCol(), 1);
  EXPECT_EQ(screen().WindowBottom(), 23);
}

TEST_F(DoorClsTest, PlainCallerGetsOneFormFeed) {
  RemotePlainCaller();
  FillTextRows(screen());
  DoorCls();
  EXPECT_EQ(caller().sent, "\f");
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(screen().RowText(r), std::string(80, ' ')) << r;
  EXPECT_EQ(screen().At(25, 60).ch, 'H');
}

TEST_F(DoorClsTest, LocalSessionSendsNothing) {
  LocalSession();
  FillTextRows(screen());
  DoorCls();
  EXPECT_EQ(caller().sent, "");
  EXPECT_EQ(screen().RowText(10), std::string(80, ' '));
}

TEST_F(DoorClsTest, LocalDisplayOffLeavesTheScreenAndBars) {
  RemoteAnsiCaller();
  s().LocalDisplay = 0;
  FillTextRows(screen());
  DoorCls();
  EXPECT_EQ(screen().At(10, 5).ch, 'x');
  EXPECT_EQ(screen().At(24, 1).attr, 0x07);
  EXPECT_EQ(Visible(caller().sent), Visible("\e[1;37;40m\e[2J\e[H"));
}

// --- DoorClearEol

using DoorClearEolTest = DoorTest;

void FillRow(PcScreen& screen, int row) {
  for (int c = 1; c <= 80; ++c) screen.PutCell(row, c, 'x', 0x07);
}

TEST_F(DoorClearEolTest, RemoteCallerClearedAndCursorPlacedThere) {
  RemoteAnsiCaller();
  FillRow(screen(), 22);
  FillRow(screen(), 23);
  s().CursorRow = 5;
  s().CursorCol = 5;
  DoorClearEol(23, 10, 0);
  EXPECT_EQ(Visible(caller().sent),
            Visible("\e[23;10f\e[0;30;40m\e[0m\e[1;37;40m\e[0K\e[23;10f\e[0;30;40m\e[0m"));
  EXPECT_EQ(s().CursorRow, 23);
  EXPECT_EQ(s().CursorCol, 10);
  EXPECT_EQ(screen().RowText(23), std::string(9, 'x') + std::string(71, ' '));
  EXPECT_EQ(screen().RowText(22), std::string(80, 'x')) << "the text window must not scroll";
  EXPECT_EQ(screen().CursorRow(), 23);
  EXPECT_EQ(screen().CursorCol(), 10);
}

TEST_F(DoorClearEolTest, LocalSessionKeepsTheCursorWhereItWas) {
  LocalSession();
  FillRow(screen(), 23);
  s().CursorRow = 5;
  s().CursorCol = 7;
  DoorClearEol(23, 10, 0);
  EXPECT_EQ(caller().sent, "");
  EXPECT_EQ(s().CursorRow, 5);
  EXPECT_EQ(s().CursorCol, 7);
  EXPECT_EQ(screen().RowText(23), std::string(9, 'x') + std::string(71, ' '));
  EXPECT_EQ(screen().At(23, 10).attr, 0x0F);
  EXPECT_EQ(screen().CursorRow(), 5);
  EXPECT_EQ(screen().CursorCol(), 7);
}

TEST_F(DoorClearEolTest, PositionsOffTheTextAreaDoNothing) {
  RemoteAnsiCaller();
  FillRow(screen(), 23);
  s().CursorRow = 5;
  s().CursorCol = 7;
  const PcScreen before = screen();
  for (auto [row, col] : {std::pair{24, 1}, {23, 81}, {0, 5}, {5, 0}}) {
    DoorClearEol(row, col, 0);
    EXPECT_EQ(caller().sent, "") << row << "," << col;
    EXPECT_TRUE(screen() == before) << row << "," << col;
    EXPECT_EQ(s().CursorRow, 5);
    EXPECT_EQ(s().CursorCol, 7);
  }
}

// --- DetectAnsi

class DetectAnsiTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    RemotePlainCaller();
  }
  std::int64_t Now() { return platform.sim().MonotonicMs(); }
  // The caller's terminal answers the query `delay_ms` after it is sent.
  void AnswerAfter(std::int64_t delay_ms, std::string answer = "\e[12;1R") {
    caller().on_send = [this, delay_ms, answer](std::string_view bytes) {
      if (bytes.find("[6n") != std::string_view::npos) caller().At(Now() + delay_ms, answer);
    };
  }
};

TEST_F(DetectAnsiTest, LocalSessionIsAnsiAtOnce) {
  LocalSession();
  s().AnsiOn = 0;
  DetectAnsi();
  EXPECT_EQ(s().AnsiOn, -1);
  EXPECT_EQ(caller().sent, "");
}

TEST_F(DetectAnsiTest, AnsweringTerminalTurnsAnsiOnAndItsAnswerIsDiscarded) {
  s().CharsetGiven = 1;
  AnswerAfter(Sec(0.3));
  const std::int64_t start = Now();
  DetectAnsi();
  EXPECT_EQ(Visible(caller().sent), Visible(" \e[6n"));
  EXPECT_EQ(s().AnsiOn, -1);
  EXPECT_LT(Now() - start, Sec(2)) << "ends as soon as the answer is in";
  EXPECT_FALSE(SerialCharWaiting());
}

// The caller's terminal answers each query with the cursor at `columns`,
// one after the other.
class Utf8ProbeTest : public DetectAnsiTest {
 protected:
  void AnswerColumns(std::vector<int> columns) {
    caller().on_send = [this, columns, n = std::size_t{0}](std::string_view bytes) mutable {
      if (bytes.find("[6n") == std::string_view::npos || n == columns.size()) return;
      caller().At(Now() + Sec(0.1), "\e[5;" + std::to_string(columns[n++]) + "R");
    };
  }
};

TEST_F(Utf8ProbeTest, OneColumnForTheProbeIsAUtf8Terminal) {
  AnswerColumns({2, 3});
  DetectAnsi();
  EXPECT_EQ(s().AnsiOn, -1);
  EXPECT_EQ(s().Utf8On, 1);
  EXPECT_TRUE(caller().utf8);
  // The probe is "é" in UTF-8; its one cell is blanked again.
  EXPECT_EQ(Visible(caller().sent), Visible(" \e[6n\xC3\xA9\e[6n\b \b"));
  EXPECT_FALSE(SerialCharWaiting());
}

TEST_F(Utf8ProbeTest, OtherWidthsAreACp437Terminal) {
  struct Case {
    std::vector<int> columns;
    std::string erase;
  };
  const Case cases[] = {
      {{2, 4}, "\b\b  \b\b"},  // the two bytes as two glyphs
      {{7, 7}, ""},            // the cursor did not move: nothing to blank
      {{2}, "\b\b  \b\b"},     // no second answer: taken as code page 437
      {{10, 2}, ""},           // nonsense: nothing blanked
  };
  for (const Case& c : cases) {
    caller().sent.clear();
    s().Utf8On = 0;
    AnswerColumns(c.columns);
    DetectAnsi();
    EXPECT_EQ(s().Utf8On, 0) << c.columns.size();
    EXPECT_FALSE(caller().utf8);
    EXPECT_EQ(Visible(caller().sent), Visible(" \e[6n\xC3\xA9\e[6n" + c.erase));
  }
}

TEST_F(Utf8ProbeTest, NoProbeWhenTheCharacterSetIsGivenOrTheTerminalIsSilent) {
  s().CharsetGiven = 1;
  AnswerColumns({2, 3});
  DetectAnsi();
  EXPECT_EQ(Visible(caller().sent), Visible(" \e[6n"));
  EXPECT_EQ(s().Utf8On, 0);

  s().CharsetGiven = 0;
  caller().sent.clear();
  caller().on_send = nullptr;
  DetectAnsi();
  EXPECT_EQ(Visible(caller().sent), Visible(" \e[6n")) << "no answer: no probe";
}

// A drop file that says ANSI, with the character set given: nothing is
// asked and nothing waited for.
TEST_F(Utf8ProbeTest, AnsiFromTheDropFileAndCharsetGivenAskNothing) {
  s().AnsiOn = -1;
  s().CharsetGiven = 1;
  const std::int64_t start = Now();
  DetectAnsi();
  EXPECT_EQ(caller().sent, "");
  EXPECT_EQ(Now(), start);
  // Without the character set, the query goes out for the probe's sake.
  s().CharsetGiven = 0;
  AnswerColumns({2, 3});
  DetectAnsi();
  EXPECT_EQ(s().Utf8On, 1);
}

TEST_F(DetectAnsiTest, WindowSizeReportedIsKeptInTheSession) {
  caller().columns = 132;
  caller().rows = 50;
  DetectAnsi();
  EXPECT_EQ(s().ScreenColumns, 132);
  EXPECT_EQ(s().ScreenRows, 50);
}

TEST_F(DetectAnsiTest, AnswerInPiecesIsReadUpToItsEndOnly) {
  caller().on_send = [this](std::string_view) {
    caller().At(Now() + Sec(0.1), "\e");
    caller().At(Now() + Sec(0.15), "[24;80");
    caller().At(Now() + Sec(0.2), "R");
    caller().At(Now() + Sec(1), "x");
  };
  DetectAnsi();
  EXPECT_EQ(s().AnsiOn, -1);
  platform.sim().Advance(Sec(1));
  EXPECT_EQ(SerialReadChar(), 'x') << "a key typed after the answer is kept";
}

TEST_F(DetectAnsiTest, SilentTerminalWaitsTwoSecondsAndLeavesAnsiAlone) {
  for (int before : {0, -1}) {
    s().AnsiOn = before;
    const std::int64_t start = Now();
    DetectAnsi();
    EXPECT_EQ(s().AnsiOn, before);
    EXPECT_EQ(Now() - start, Sec(2));
  }
}

TEST_F(DetectAnsiTest, LateAnswerDoesNotCount) {
  AnswerAfter(Sec(2.5));
  DetectAnsi();
  EXPECT_EQ(s().AnsiOn, 0);
}

TEST_F(DetectAnsiTest, BytesTypedBeforeTheQueryAreFlushed) {
  caller().Type("[[[");
  DetectAnsi();
  EXPECT_EQ(s().AnsiOn, 0);
}

TEST_F(DetectAnsiTest, PendingLocalKeyDoesNotStopTheWait) {
  local().Key("a");
  AnswerAfter(Sec(1));
  DetectAnsi();
  EXPECT_EQ(s().AnsiOn, -1);
  EXPECT_EQ(local().ReadKey(), "a") << "the sysop's key is left for the input routine";
}

TEST_F(DetectAnsiTest, PendingLocalKeyWithSilentTerminalStillEnds) {
  local().Key("a");
  const std::int64_t start = Now();
  DetectAnsi();
  EXPECT_EQ(s().AnsiOn, 0);
  EXPECT_EQ(Now() - start, Sec(2));
}

}  // namespace
}  // namespace gatehouse::testing
