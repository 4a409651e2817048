#include "console/chat.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/input.h"
#include "console/prompts.h"
#include "console/replay.h"
#include "platform/key_decoder.h"
#include "screen/clreol.h"
#include "screen/display.h"
#include "screen/screen_copy.h"
#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

std::string Ext(std::uint8_t scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

const std::string kF10 = Ext(scan::kF10);
const std::string kEscape = "\x1b";

// The area-code search's input: a prompt, three echoed characters, two
// minutes to type them.
const InputArgs kAreaCode{.maxLen = 3,
                          .timeout = 120,
                          .echoFore = 5,
                          .autoEnter = 0,
                          .prompt = "Area code? ",
                          .promptFore = 6,
                          .promptRow = 12,
                          .promptCol = 10,
                          .echo = 1};

// Rows 1 to 23 of a screen: what the caller and the sysop read.
std::vector<Cell> TextCells(const PcScreen& screen) {
  const auto& cells = screen.Cells();
  return {cells.begin(), cells.begin() + 23 * 80};
}

// The caller's screen: everything sent so far, shown by an ANSI terminal.
PcScreen CallerScreen(std::string_view sent) {
  PcScreen screen;
  screen.Write(sent);
  return screen;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// An ANSI caller with an hour left at the area-code prompt, which already
// shows a line of the list in colours.
class ChatTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    RemoteAnsiCaller();
    s().BbsSoftware = "PCBoard";
    s().DropFileType = kChainTxt;  // shutdown writes nothing back
    GiveTime(60);
    DoorCls();
    DoorPrint("`201`-555-0100 Newark, NJ    The ^Quartermoon^ BBS", {.fore = 3, .codes = 1});
    // The caller's and the sysop's screens just before the chat, and the
    // sysop's as the chat ends.
    caller().on_send = [this](std::string_view bytes) {
      if (bytes.find("\x1b[2J") != std::string_view::npos) in_chat_ = true;  // its clear
      if (!in_chat_) {
        local_before_ = TextCells(screen());
        sent_before_ = caller().sent;
      }
      if (bytes.find("Sysop CHAT ended") != std::string_view::npos) at_end_ = screen();
    };
  }

  void GiveTime(int minutes) {
    const DateTime t = platform.sim().Now();
    s().DoorStartMinute = s().LogonMinute = t.hour * 60 + t.minute;
    s().StartTimeLeft = s().TimeLeft = minutes;
  }

  std::int64_t Now() { return platform.sim().MonotonicMs(); }

  std::string Row(const PcScreen& screen, int row) {
    std::string text = screen.RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  bool in_chat_ = false;
  std::vector<Cell> local_before_;
  std::string sent_before_;
  PcScreen at_end_;
};

TEST_F(ChatTest, BothSidesTypeAndThePromptComesBackAsItWas) {
  caller().At(Sec(1), "20");
  local().KeyAt(Sec(2), kF10);
  caller().At(Sec(10), "hello sysop\r");
  for (char c : std::string("hi there\r")) local().KeyAt(Sec(20), std::string(1, c));
  // Keys that do nothing, so that silence in the chat stays below the
  // keyboard time-out.
  local().KeyAt(Sec(200), Ext(scan::kF1));
  local().KeyAt(Sec(400), Ext(scan::kF1));
  local().KeyAt(Sec(7 * 60), kEscape);
  caller().At(Sec(7 * 60 + 5), "\r");    // the pause prompt
  caller().At(Sec(7 * 60 + 10), "1\r");  // the rest of the area code
  DoorInput(kAreaCode);

  // The line goes on, although the chat took longer than its two minutes.
  EXPECT_EQ(s().InputLine, "201");
  EXPECT_EQ(s().ChatActive, 0);

  // The chat's screen, as the sysop saw it at its end.
  EXPECT_EQ(Row(at_end_, 1), "Sysop CHAT active at 18:00");
  EXPECT_EQ(Row(at_end_, 3), "hello sysop");
  EXPECT_EQ(Row(at_end_, 4), "hi there");
  EXPECT_EQ(Row(at_end_, 5), "");
  EXPECT_EQ(Row(at_end_, 7), "Sysop CHAT ended at 18:07");
  EXPECT_EQ(at_end_.At(1, 1).attr, 0x0F);  // white
  EXPECT_EQ(at_end_.At(3, 1).attr, 0x0A);  // light green, both sides
  EXPECT_EQ(at_end_.At(4, 1).attr, 0x0A);
  EXPECT_EQ(at_end_.At(7, 1).attr, 0x0F);

  // What the caller received of it.
  const std::string& sent = caller().sent;
  for (const std::string piece : {
           "\x1b[1;37;40m\x1b[2J",
           "\x1b[1;1f\x1b[1;37;40mSysop CHAT active at 18:00\x1b[0m\r\n",
           "\x1b[3;1f\x1b[1;32;40mh\x1b[0m",
           "\x1b[4;1f\x1b[1;32;40mh\x1b[0m",
           "\x1b[7;1f\x1b[1;37;40mSysop CHAT ended at 18:07\x1b[0m\r\n",
       }) {
    EXPECT_NE(sent.find(piece), std::string::npos) << Visible(piece) << "\n" << Visible(sent);
  }

  // Back at the prompt: both screens as before the chat, with the last key
  // typed after the half-typed text, and the cursor after it.
  DoorSession& d = s();
  EXPECT_EQ(d.CursorRow, 13);  // the final new line
  PcScreen expected = CallerScreen(sent_before_);
  expected.Write("\x1b[12;23f\x1b[0;35;40m1\x1b[0m");
  EXPECT_EQ(TextCells(CallerScreen(sent)), TextCells(expected));
  std::vector<Cell> local_expected = local_before_;
  local_expected[11 * 80 + 22] = Cell{'1', 0x05};
  EXPECT_EQ(TextCells(screen()), local_expected);
  EXPECT_EQ(Row(screen(), 12), std::string(9, ' ') + "Area code? 201");
  // Seven minutes of chat given back: the caller has the hour still.
  EXPECT_EQ(d.TimeAdjust, -7);
  EXPECT_EQ(d.TimeLeft, 60);
}

// A chat opened at a pause prompt: its lines each end with a new line, and
// the prompt still ends without one when the caller presses the key.
TEST_F(ChatTest, FromAPausePromptKeepsBothLineEndings) {
  DoorPrint("a page of the list", {.fore = 3, .row = 5, .col = 1});
  local().KeyAt(Sec(1), kF10);
  caller().At(Sec(2), "one\r");
  caller().At(Sec(3), "two\r");
  local().KeyAt(Sec(4), kEscape);
  caller().At(Sec(5), "\r");  // the chat's own pause
  caller().At(Sec(6), "x");   // the interrupted pause
  PressEnter();
  EXPECT_EQ(Row(at_end_, 3), "one");
  EXPECT_EQ(Row(at_end_, 4), "two");
  EXPECT_EQ(s().InputLine, "x");
  EXPECT_EQ(s().NoFinalNewLine, 0);
  // The cursor put back after the prompt, then the prompt wiped: no line
  // end between them.
  EXPECT_TRUE(caller().sent.ends_with(
      "\x1b[23;53f\x1b[1;37;40m\x1b[0m"
      "\x1b[23;1f\x1b[0;30;40m\x1b[0m\x1b[1;37;40m\x1b[0K\x1b[23;1f\x1b[0;30;40m\x1b[0m"))
      << Visible(caller().sent.substr(caller().sent.size() - 80));
  EXPECT_EQ(s().CursorRow, 5);
  EXPECT_EQ(s().CursorCol, 19);
}

struct MinutesCase {
  const char* name;
  DateTime start;
  std::int64_t length_ms;
  int given_back;
};

void PrintTo(const MinutesCase& c, std::ostream* os) { *os << c.name; }

class ChatMinutesTest : public ChatTest, public ::testing::WithParamInterface<MinutesCase> {};

// The chat's minutes by the clock's minutes are given back; the caller's
// time left is what it was when the chat began.
TEST_P(ChatMinutesTest, AreGivenBack) {
  const MinutesCase& c = GetParam();
  platform.sim().Set(c.start);
  GiveTime(60);
  const std::int64_t t = Now();
  local().KeyAt(t + 1, kF10);
  for (std::int64_t ms = Sec(200); ms < c.length_ms; ms += Sec(200)) {
    local().KeyAt(t + ms, Ext(scan::kF1));  // no keyboard time-out meanwhile
  }
  local().KeyAt(t + 1 + c.length_ms, kEscape);
  caller().At(t + 1 + c.length_ms + Sec(0.5), "\r");
  caller().At(t + 1 + c.length_ms + Sec(0.6), "\r");
  DoorInput(kAreaCode);
  EXPECT_EQ(s().TimeAdjust, -c.given_back);
  EXPECT_EQ(s().TimeLeft, 60);
}

INSTANTIATE_TEST_SUITE_P(
    Chat, ChatMinutesTest,
    ::testing::Values(
        MinutesCase{"SevenMinutes", DateTime{1993, 12, 10, 18, 0, 0}, Sec(420), 7},
        MinutesCase{"AcrossMidnight", DateTime{1993, 12, 10, 23, 55, 0}, Sec(600), 10},
        MinutesCase{"TwoSecondsAcrossAMinute", DateTime{1993, 12, 10, 18, 0, 59}, Sec(2), 1},
        MinutesCase{"InsideOneMinute", DateTime{1993, 12, 10, 18, 0, 0}, Sec(30), 0}),
    [](const ::testing::TestParamInfo<MinutesCase>& info) { return info.param.name; });

TEST_F(ChatTest, F10AndTheCallersEscapeDoNothingInsideAChat) {
  local().KeyAt(Sec(1), kF10);
  caller().At(Sec(2), "a\x1b");
  local().KeyAt(Sec(3), kF10);
  caller().At(Sec(4), "b\r");
  local().KeyAt(Sec(5), kEscape);
  caller().At(Sec(6), "\r");
  caller().At(Sec(7), "\r");
  DoorInput(kAreaCode);
  EXPECT_EQ(Count(caller().sent, "Sysop CHAT active"), 1u);
  EXPECT_EQ(Count(caller().sent, "Sysop CHAT ended"), 1u);
  EXPECT_EQ(Row(at_end_, 3), "ab");
  EXPECT_EQ(s().InputLine, "");
}

TEST_F(ChatTest, ShowsOnTheLocalScreenWhileTheDisplayIsOff) {
  local().KeyAt(Sec(1), Ext(scan::kF9));
  local().KeyAt(Sec(2), kF10);
  caller().At(Sec(3), "hello\r");
  local().KeyAt(Sec(4), kEscape);
  caller().At(Sec(5), "\r");
  caller().At(Sec(6), "\r");
  DoorInput(kAreaCode);

  EXPECT_EQ(Row(at_end_, 1).substr(0, 20), "Sysop CHAT active at");
  EXPECT_EQ(Row(at_end_, 3), "hello");
  // Off again afterwards: cleared, and the replay went to the caller only.
  EXPECT_EQ(s().LocalDisplay, 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(screen(), row), "") << row;
  EXPECT_NE(caller().sent.find("Sysop CHAT ended"), std::string::npos);
}

TEST_F(ChatTest, F8InsideAChatSendsTheCallerBack) {
  local().KeyAt(Sec(1), kF10);
  caller().At(Sec(2), "bye");
  local().KeyAt(Sec(3), Ext(scan::kF8));
  EXPECT_TRUE(Ends([&] { DoorInput(kAreaCode); }));
  EXPECT_NE(caller().sent.find("Thank you for using"), std::string::npos) << Visible(caller().sent);
  EXPECT_EQ(caller().sent.find("Sysop CHAT ended"), std::string::npos);
}

TEST_F(ChatTest, OtherSysopKeysKeepWorkingInsideAChat) {
  local().KeyAt(Sec(1), kF10);
  local().KeyAt(Sec(2), Ext(scan::kUp));
  local().KeyAt(Sec(2), Ext(scan::kF3));
  local().KeyAt(Sec(3), kEscape);
  caller().At(Sec(4), "\r");
  caller().At(Sec(5), "\r");
  DoorInput(kAreaCode);
  EXPECT_EQ(s().TimeAdjust, -5);
  EXPECT_EQ(s().PrinterOn, -1);
}

// The replay of a saved screen: each run of one colour written in its
// colours, rows ended by a new line but the last.
class ReplayTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    s().DropFileType = kChainTxt;
    saved_.fill(0x0720);  // blanks, grey on black
  }
  void Put(int row, int col, const std::string& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      saved_[static_cast<std::size_t>((row - 1) * 80 + col - 1) + i] =
          static_cast<std::uint16_t>(attr << 8 | static_cast<std::uint8_t>(text[i]));
    }
  }
  ScreenCopy saved_;
};

TEST_F(ReplayTest, AnsiCallerGetsEachColourRunInItsColours) {
  RemoteAnsiCaller();
  Put(1, 1, "Hi", 0x0E);    // yellow
  Put(1, 5, "*", 0x8C);     // blinking light red
  Put(2, 1, "`x`", 0x07);   // no colour codes in a replay
  Put(25, 1, "bar", 0x70);  // the bars are not replayed
  DoorReplayScreen(saved_);
  const std::string blank(80, ' ');
  std::string expected =
      "\x1b[1;37;40m\x1b[2J\x1b[H"
      "\x1b[1;1f\x1b[1;33;40mHi\x1b[0m"
      "\x1b[1;3f\x1b[0;37;40m \x1b[0m"
      "\x1b[1;4f\x1b[0;37;40m \x1b[0m"  // the run before the blinking cell
      "\x1b[1;5f\x1b[1;31;40m\x1b[5;31;40m*\x1b[0m"
      // Nothing pending at the change back: an empty run in the blinking
      // cell's colours.
      "\x1b[1;6f\x1b[1;31;40m\x1b[5;31;40m\x1b[0m"
      "\x1b[1;6f\x1b[0;37;40m \x1b[0m"
      "\x1b[1;7f\x1b[0;37;40m" +
      std::string(74, ' ') + "\x1b[0m\r\n" + "\x1b[2;1f\x1b[0;37;40m`x`" + std::string(77, ' ') +
      "\x1b[0m\r\n";
  for (int row = 3; row <= 23; ++row) {
    expected += "\x1b[" + std::to_string(row) + ";1f\x1b[0;37;40m" + blank + "\x1b[0m";
    if (row < 23) expected += "\r\n";
  }
  EXPECT_EQ(Visible(caller().sent), Visible(expected));
}

TEST_F(ReplayTest, PlainCallerGetsTheTextRowByRow) {
  RemotePlainCaller();
  Put(1, 1, "Hi", 0x0E);
  Put(1, 5, "*", 0x8C);
  DoorReplayScreen(saved_);
  std::string expected = "\f";
  for (int row = 1; row <= 23; ++row) {
    expected += row == 1 ? "Hi  *" + std::string(75, ' ') : std::string(80, ' ');
    if (row < 23) expected += "\r\n";
  }
  EXPECT_EQ(Visible(caller().sent), Visible(expected));
}

TEST_F(ReplayTest, LocalTextWindowHoldsTheSavedCellsEvenWithFullRows) {
  // Full rows leave the console's cursor on the next row before the line
  // end: written as they come, row 22 would scroll the window.
  RemotePlainCaller();
  for (int row = 1; row <= 23; ++row) {
    Put(row, 1, std::string(80, static_cast<char>('A' + row - 1)),
        static_cast<std::uint8_t>(row % 15 + 1));
  }
  Put(24, 1, "bar", 0x70);
  DoorReplayScreen(saved_);
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; col += 79) {
      const std::uint16_t cell = saved_[static_cast<std::size_t>((row - 1) * 80 + col - 1)];
      EXPECT_EQ(screen().At(row, col), (Cell{static_cast<std::uint8_t>(cell & 0xFF),
                                             static_cast<std::uint8_t>(cell >> 8)}))
          << row << "," << col;
    }
  }
  EXPECT_NE(screen().RowText(24).substr(0, 3), "bar");  // the status bar stays
  EXPECT_EQ(s().CursorRow, 23);
}

TEST_F(ReplayTest, AnsiCallerSeesTheSavedScreenBack) {
  RemoteAnsiCaller();
  DoorCls();
  DoorPrint("`Quartermoon` BBS List", {.fore = 14, .row = 3, .col = 20, .codes = 1});
  DoorPrint(std::string(80, '='), {.fore = 9, .row = 22, .col = 1});
  DoorPrint("Last row", {.fore = 13, .blink = 1, .row = 23, .col = 1});
  ScreenCopy copy;
  SaveScreen(copy);
  const std::vector<Cell> before = TextCells(CallerScreen(caller().sent));
  EXPECT_EQ(TextCells(screen()), before);

  caller().sent.clear();
  DoorReplayScreen(copy);
  EXPECT_EQ(TextCells(CallerScreen(caller().sent)), before);
  EXPECT_EQ(TextCells(screen()), before);
}

}  // namespace
}  // namespace gatehouse::testing
