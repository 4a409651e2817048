#include "platform/terminal_view.h"

#include <gtest/gtest.h>

#include <string>

#include "support/terminal_model.h"

namespace gatehouse {
namespace {

using testing::TerminalModel;

// A door screen: a line of text on every text row ("row 1" ... "row 23"),
// the status bar's two rows as the door draws them, the cursor at `row`.
Frame DoorScreen(int cursor_row, int cursor_col = 5) {
  PcScreen s;
  for (int row = 1; row <= 23; ++row) {
    const std::string text = "row " + std::to_string(row);
    for (std::size_t i = 0; i < text.size(); ++i) s.PutCell(row, 1 + i, text[i], 0x07);
  }
  for (int col = 1; col <= 80; ++col) {
    s.PutCell(24, col, ' ', 0x70);
    s.PutCell(25, col, ' ', 0x70);
  }
  auto put = [&s](int row, int col, std::string_view text) {
    for (char c : text) s.PutCell(row, col++, c, 0x70);
  };
  put(24, 1, "1 (LOCAL) Pat Caller");
  put(24, 24, "Quartermoon BBS List Managerv3.0");
  put(24, 71, " 12 X 14:05");
  put(25, 1, "G (12-01-26)  Sec(0)=10   Times On= 5   Up:Dn=0:0");
  put(25, 60, "HOME=Help   60 14:07");
  s.SetCursor(cursor_row, cursor_col);
  return Frame::Of(s);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(TerminalViewTest, ShortTerminalsShowTheCursorsRowsAndOneStatusLine) {
  struct Case {
    int rows, cursor_row;
    int first_text_row;  // the screen row shown on the terminal's first row
  };
  const Case cases[] = {
      {24, 23, 1},  // 80x24: the whole text window, nothing scrolled away
      {24, 1, 1},  {23, 22, 1},  {23, 23, 2},  // tmux with its status line
      {12, 5, 1},  {12, 20, 10}, {12, 23, 13}, {10, 23, 15},
  };
  for (const Case& c : cases) {
    const Frame screen = DoorScreen(c.cursor_row);
    const Frame view = ViewOf(screen, c.rows);
    TerminalModel term(c.rows);
    TerminalView tv;
    tv.Resize(c.rows, 80);
    term.Apply(tv.Draw(screen));
    ASSERT_EQ(term.Differs(view), "") << c.rows << " rows, cursor on " << c.cursor_row;
    EXPECT_EQ(Trimmed(term.Row(1)), "row " + std::to_string(c.first_text_row)) << c.rows;
    EXPECT_EQ(Trimmed(term.Row(c.rows - 1)),
              "row " + std::to_string(c.first_text_row + c.rows - 2));
    EXPECT_EQ(view.cursor_row, c.cursor_row - c.first_text_row + 1);
    // The status line: node, speed, caller and title from row 24, then the
    // help key, time left and clock from row 25, all in the bar's colours.
    EXPECT_EQ(Trimmed(term.Row(c.rows)),
              "1 (LOCAL) Pat Caller   Quartermoon BBS List Managerv3.0    HOME=Help   60 14:07");
    EXPECT_EQ(term.At(c.rows, 1).attr, 0x70);
    EXPECT_EQ(term.At(c.rows, 80).attr, 0x70);
  }
}

TEST(TerminalViewTest, WithTheHelpBarUpTheOneLineIsItsRowOfFKeys) {
  PcScreen s;
  const std::string fkeys =
      "  F3=Print[N]  F4=Page[Y]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat";
  for (int col = 1; col <= 80; ++col) {
    s.PutCell(24, col, 'x', 0x70);
    s.PutCell(25, col, col <= 79 ? fkeys[col - 1] : ' ', 0x70);
  }
  s.SetOneLineBars(PcScreen::OneLineBars::kSecondRow);
  const Frame view = ViewOf(Frame::Of(s), 24);
  std::string line;
  for (int col = 1; col <= 79; ++col) line += static_cast<char>(view.cells[23 * 80 + col - 1].ch);
  EXPECT_EQ(line, fkeys);
}

TEST(TerminalViewTest, TallTerminalsShowTheWholeScreen) {
  const Frame screen = DoorScreen(12);
  for (int rows : {25, 30, 60}) {
    TerminalView tv;
    tv.Resize(rows, 100);
    TerminalModel term;
    term.Apply(tv.Draw(screen));
    EXPECT_EQ(term.Differs(screen), "") << rows;
  }
  EXPECT_EQ(ViewOf(screen, 25), screen);
}

TEST(TerminalViewTest, TooSmallTerminalsAreToldSoOnce) {
  const Frame screen = DoorScreen(12);
  for (auto [rows, cols] : {std::pair{24, 79}, {9, 80}, {5, 40}}) {
    TerminalView tv;
    tv.Resize(rows, cols);
    ASSERT_TRUE(tv.TooSmall());
    const std::string notice = tv.Draw(screen);
    EXPECT_NE(notice.find("needs a terminal of at least 80 columns and 10 rows; this one has " +
                          std::to_string(cols) + " columns and " + std::to_string(rows) + " rows"),
              std::string::npos);
    EXPECT_EQ(notice.find("row 1"), std::string::npos) << "nothing of the screen drawn";
    EXPECT_EQ(tv.Draw(screen), "") << "told once";
  }
}

TEST(TerminalViewTest, AResizeOrARepaintDrawsEverythingAgain) {
  Frame screen = DoorScreen(12);
  TerminalView tv;
  tv.Resize(24, 80);
  tv.Draw(screen);
  EXPECT_EQ(tv.Draw(screen), "");

  // From too small back to 80x24, then to 100x30: each a full draw on a
  // terminal that showed something else.
  tv.Resize(20, 60);
  tv.Draw(screen);
  for (auto [rows, cols] : {std::pair{24, 80}, {30, 100}}) {
    tv.Resize(rows, cols);
    TerminalModel term(rows);
    term.Apply(tv.Draw(screen));
    EXPECT_EQ(term.Differs(ViewOf(screen, rows)), "") << rows;
  }
  tv.Invalidate();
  TerminalModel term;
  term.Apply(tv.Draw(screen));
  EXPECT_EQ(term.Differs(screen), "");

  // Changes after a repaint go as differences only.
  screen.cells[0].ch = 'R';
  const std::string diff = tv.Draw(screen);
  EXPECT_EQ(diff.find("\x1b[2J"), std::string::npos);
  term.Apply(diff);
  EXPECT_EQ(term.Differs(screen), "");
}

TEST(TerminalViewTest, TheLastScreenStaysAsPlainLines) {
  PcScreen s;
  s.Write("Returning you to the BBS\r\n\r\n\xc9\xcd\xbb  bye");
  EXPECT_EQ(TextWindowAsLines(Frame::Of(s)), "Returning you to the BBS\r\n\r\n╔═╗  bye\r\n");
}

}  // namespace
}  // namespace gatehouse
