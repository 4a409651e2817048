#include "platform/pc_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace gatehouse {
namespace {

using testing::Visible;

// The screen as the door sets it up: text window rows 1-23, and the two bar
// rows holding something that output must never touch.
PcScreen DoorScreen() {
  PcScreen s;
  s.SetWindow(1, 23);
  for (int c = 1; c <= PcScreen::kCols; ++c) {
    s.PutCell(24, c, 'S', 0x70);
    s.PutCell(25, c, 'T', 0x4E);
  }
  return s;
}

void ExpectBarsUntouched(const PcScreen& s) {
  for (int c = 1; c <= PcScreen::kCols; ++c) {
    ASSERT_EQ(s.At(24, c), (Cell{'S', 0x70})) << "row 24 col " << c;
    ASSERT_EQ(s.At(25, c), (Cell{'T', 0x4E})) << "row 25 col " << c;
  }
}

// The characters of `row` from `col`, `len` long.
std::string Text(const PcScreen& s, int row, int col, int len) {
  return s.RowText(row).substr(col - 1, len);
}

TEST(PcScreenTest, StartsBlankGreyOnBlackWithWholeScreenWindow) {
  PcScreen s;
  for (const Cell& c : s.Cells()) ASSERT_EQ(c, (Cell{' ', 0x07}));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.WindowTop(), 1);
  EXPECT_EQ(s.WindowBottom(), 25);
  EXPECT_EQ(s.Attr(), 0x07);
  EXPECT_EQ(s.RowText(1), std::string(80, ' '));
  EXPECT_EQ(s.RowText(26), "");
}

// The attribute a glyph gets after the given bytes, from grey on black.
TEST(PcScreenTest, GraphicRenditionGivesPcAttributes) {
  struct Case {
    std::string bytes;
    std::uint8_t attr;
  };
  const std::vector<Case> cases = {
      {"\x1b[1;33;40m", 0x0E},
      {"\x1b[0;33;40m", 0x06},
      {"\x1b[5;33;40m", 0x86},
      {"\x1b[1;37;40m", 0x0F},
      {"\x1b[0;30;40m", 0x00},
      {"\x1b[0;34;44m", 0x11},
      {"\x1b[0;36;46m", 0x33},
      {"\x1b[0;31;41m", 0x44},
      {"\x1b[0;35;45m", 0x55},
      {"\x1b[0;32;42m", 0x22},
      {"\x1b[0;37;47m", 0x77},
      {"\x1b[1;30;40m", 0x08},
      // The door's bright blinking piece: the second sequence keeps bright.
      {"\x1b[1;37;40m\x1b[5;37;40m", 0x8F},
      {"\x1b[0m\x1b[5;36;40m", 0x83},
      // Foreground changes keep the bright bit; reset and empty lists are 0.
      {"\x1b[1;31m\x1b[32m", 0x0A},
      {"\x1b[1;5;36;44m\x1b[m", 0x07},
      {"\x1b[1;5;36;44m\x1b[0m", 0x07},
      {"\x1b[1;5;36;44m", 0x9B},
      {"\x1b[7m", 0x70},
      {"\x1b[1;33;44;7m", 0x69},
      {"\x1b[31;44;8m", 0x11},
      // Unknown renditions change nothing.
      {"\x1b[4;22;39;49;99m", 0x07},
      {"\x1b[1;33m\x1b[4m", 0x0E},
  };
  for (const Case& c : cases) {
    PcScreen s;
    s.Write(c.bytes + "X");
    EXPECT_EQ(s.At(1, 1), (Cell{'X', c.attr})) << Visible(c.bytes);
    EXPECT_EQ(s.Attr(), c.attr) << Visible(c.bytes);
    EXPECT_EQ(s.CursorCol(), 2) << Visible(c.bytes);
  }
}

TEST(PcScreenTest, SetAttrReplacesRendition) {
  PcScreen s;
  s.Write("\x1b[7m");
  s.SetAttr(0x0F);
  s.Write("\x1b[34mX");  // blue on black, bright kept, no longer reversed
  EXPECT_EQ(s.At(1, 1), (Cell{'X', 0x09}));
}

// Cursor after the given bytes, from row 10 column 10 in the door's window.
// None of these writes a cell.
TEST(PcScreenTest, CursorMovesStayInTheWindow) {
  struct Case {
    std::string bytes;
    int row, col;
  };
  const std::vector<Case> cases = {
      {"\x1b[5;7H", 5, 7},
      {"\x1b[5;7f", 5, 7},
      {"\x1b[H", 1, 1},
      {"\x1b[f", 1, 1},
      {"\x1b[;5H", 1, 5},
      {"\x1b[7H", 7, 1},
      {"\x1b[0;0H", 1, 1},
      {"\x1b[30;90H", 23, 80},
      {"\x1b[24;1f", 23, 1},
      {"\x1b[99999999999999999999;5H", 23, 5},
      {"\x1b[A", 9, 10},
      {"\x1b[0A", 9, 10},
      {"\x1b[3A", 7, 10},
      {"\x1b[99A", 1, 10},
      {"\x1b[B", 11, 10},
      {"\x1b[99B", 23, 10},
      {"\x1b[5C", 10, 15},
      {"\x1b[99C", 10, 80},
      {"\x1b[4D", 10, 6},
      {"\x1b[99D", 10, 1},
      {"\x1b[s\x1b[1;1H\x1b[u", 10, 10},
      {"\x1b[6n", 10, 10},
      {"\x1b[?25l\x1b[?7h", 10, 10},
      {"\x1b[5z\x1b[1 q", 10, 10},
      {"\r", 10, 1},
      {"\n", 11, 10},
      {"\b", 10, 9},
      {"\r\b", 10, 1},
      {"\t", 10, 17},
      {"\r\t", 10, 9},
      {"\x1b[10;8H\t", 10, 9},
      {"\x1b[10;79H\t", 10, 80},
      {"\x1b[10;80H\t", 10, 80},
      {"\a", 10, 10},
  };
  for (const Case& c : cases) {
    PcScreen s = DoorScreen();
    s.SetCursor(10, 10);
    const PcScreen before = s;
    s.Write(c.bytes);
    EXPECT_EQ(s.CursorRow(), c.row) << Visible(c.bytes);
    EXPECT_EQ(s.CursorCol(), c.col) << Visible(c.bytes);
    EXPECT_EQ(s.Cells(), before.Cells()) << Visible(c.bytes);
  }
}

TEST(PcScreenTest, SavedCursorIsRestoredIntoTheWindow) {
  PcScreen s;
  s.SetCursor(25, 3);
  s.Write("\x1b[s");  // the cursor enters the (whole-screen) window at 25
  s.SetWindow(1, 23);
  s.Write("\x1b[1;1H\x1b[u");
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 3);
}

TEST(PcScreenTest, OtherBytesAreGlyphsAndBellIsCounted) {
  PcScreen s;
  s.Write(std::string("\x01\x0b\x0c\x1a\x7f\x80\xff\x00", 8) + "\a\a");
  EXPECT_EQ(s.RowText(1).substr(0, 8), std::string("\x01\x0b\x0c\x1a\x7f\x80\xff\x00", 8));
  EXPECT_EQ(s.CursorCol(), 9);
  EXPECT_EQ(s.Bells(), 2);
}

TEST(PcScreenTest, DoorPrintWorkedExampleLandsInColour) {
  PcScreen s = DoorScreen();
  s.Write(
      "\x1b[23;26f\x1b[1;31;40m Press (\x1b[0m\x1b[1;37;40m\x1b[5;37;40mENTER\x1b[0m"
      "\x1b[1;31;40m) to Continue \x1b[0m");
  EXPECT_EQ(Text(s, 23, 26, 27), " Press (ENTER) to Continue ");
  for (int c = 26; c < 34; ++c) EXPECT_EQ(s.At(23, c).attr, 0x0C) << c;
  for (int c = 34; c < 39; ++c) EXPECT_EQ(s.At(23, c).attr, 0x8F) << c;
  for (int c = 39; c < 53; ++c) EXPECT_EQ(s.At(23, c).attr, 0x0C) << c;
  EXPECT_EQ(s.At(23, 25), (Cell{' ', 0x07}));
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 53);
  EXPECT_EQ(s.Attr(), 0x07);
  ExpectBarsUntouched(s);
}

TEST(PcScreenTest, ClearScreenClearsOnlyTheWindowInTheCurrentAttribute) {
  PcScreen s = DoorScreen();
  s.Write("\x1b[5;5Hsome text\x1b[23;1Hmore");
  s.Write("\x1b[1;37;40m\x1b[2J\r\n");
  for (int r = 1; r <= 23; ++r) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.At(r, c), (Cell{' ', 0x0F})) << r << "," << c;
  }
  ExpectBarsUntouched(s);
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorCol(), 1);

  // Other erase-display forms do nothing.
  s.Write("\x1b[1;1Hx\x1b[J\x1b[0J\x1b[1J");
  EXPECT_EQ(s.At(1, 1).ch, 'x');
}

TEST(PcScreenTest, EraseLineInTheCurrentAttribute) {
  struct Case {
    std::string erase;
    int from, to;  // columns blanked on row 3
  };
  const std::vector<Case> cases = {
      {"\x1b[K", 5, 80}, {"\x1b[0K", 5, 80}, {"\x1b[1K", 1, 5}, {"\x1b[2K", 1, 80}};
  for (const Case& c : cases) {
    PcScreen s = DoorScreen();
    for (int r = 2; r <= 4; ++r)
      s.Write("\x1b[" + std::to_string(r) + ";1H" + std::string(79, '#'));
    s.Write("\x1b[3;5H\x1b[0;37;44m" + c.erase);
    for (int col = 1; col <= 80; ++col) {
      const bool blank = col >= c.from && col <= c.to;
      const std::uint8_t ch = col == 80 ? ' ' : '#';
      const Cell want = blank ? Cell{' ', 0x17} : Cell{ch, 0x07};
      ASSERT_EQ(s.At(3, col), want) << Visible(c.erase) << " col " << col;
    }
    EXPECT_EQ(Text(s, 2, 1, 79), std::string(79, '#'));
    EXPECT_EQ(Text(s, 4, 1, 79), std::string(79, '#'));
    EXPECT_EQ(s.CursorRow(), 3);
    EXPECT_EQ(s.CursorCol(), 5);
  }
}

TEST(PcScreenTest, LineFeedScrollsTheWindowAndLeavesTheBars) {
  PcScreen s = DoorScreen();
  s.Write("\x1b[1;1H");
  for (int i = 1; i <= 30; ++i) s.Write("line " + std::to_string(i) + "\r\n");
  ExpectBarsUntouched(s);
  EXPECT_EQ(Text(s, 1, 1, 8), "line 9  ");
  EXPECT_EQ(Text(s, 22, 1, 8), "line 30 ");
  EXPECT_EQ(Text(s, 23, 1, 8), "        ");
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 1);

  // LF alone keeps the column; the new last row takes the current attribute.
  s.Write("\x1b[23;5Hab\x1b[0;37;44m\n");
  EXPECT_EQ(Text(s, 22, 5, 2), "ab");
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 7);
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.At(23, c), (Cell{' ', 0x17}));
  ExpectBarsUntouched(s);
}

TEST(PcScreenTest, ScrollingAWindowBelowTheTopKeepsTheRowsAbove) {
  PcScreen s;
  s.Write("top");
  s.SetWindow(5, 10);
  s.Write("\x1b[5;1Hfirst\x1b[10;1Hlast\n");
  EXPECT_EQ(Text(s, 1, 1, 3), "top");
  EXPECT_EQ(Text(s, 4, 1, 5), "     ");
  EXPECT_EQ(Text(s, 9, 1, 4), "last");
  EXPECT_EQ(Text(s, 5, 1, 5), "     ");
  EXPECT_EQ(Text(s, 10, 1, 5), "     ");
}

TEST(PcScreenTest, GlyphInColumn80WrapsAtOnce) {
  PcScreen s = DoorScreen();
  s.Write("\x1b[5;79Habc");
  EXPECT_EQ(s.At(5, 79).ch, 'a');
  EXPECT_EQ(s.At(5, 80).ch, 'b');
  EXPECT_EQ(s.At(6, 1).ch, 'c');
  EXPECT_EQ(s.CursorRow(), 6);
  EXPECT_EQ(s.CursorCol(), 2);

  // A full line followed by CR LF leaves an empty line, as on a PC.
  s.Write("\x1b[8;1H" + std::string(80, '=') + "\r\nnext");
  EXPECT_EQ(Text(s, 9, 1, 4), "    ");
  EXPECT_EQ(Text(s, 10, 1, 4), "next");

  // On the window's last row the wrap scrolls the window, not the bars.
  s.Write("\x1b[23;80Hxy");
  EXPECT_EQ(s.At(22, 80).ch, 'x');
  EXPECT_EQ(s.At(23, 1).ch, 'y');
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 2);
  ExpectBarsUntouched(s);
}

TEST(PcScreenTest, OutputStartingOutsideTheWindowMovesIntoIt) {
  PcScreen s = DoorScreen();
  s.SetCursor(25, 10);
  s.Write("x");
  EXPECT_EQ(s.At(23, 10).ch, 'x');
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 11);

  s.SetCursor(24, 4);
  s.Teletype('y');
  EXPECT_EQ(s.At(23, 4).ch, 'y');

  s.SetCursor(25, 4);
  s.NewLine();
  EXPECT_EQ(s.At(22, 4).ch, 'y');
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 1);

  s.SetWindow(5, 23);
  s.SetCursor(2, 7);
  s.Write("z");
  EXPECT_EQ(s.At(5, 7).ch, 'z');
  ExpectBarsUntouched(s);
}

TEST(PcScreenTest, SequencesMayBeSplitAnywhere) {
  const std::string bytes =
      "\x1b[2J\x1b[12;10f\x1b[1;31;40m Press (\x1b[0m\x1b[1;37;40m\x1b[5;37;40mENTER\x1b[0m"
      "\x1b[1;31;40m) to\r\n Continue \x1b[0m\x1b[K\x1b[s\x1b[3A\x1b[0;33;44mx\x1b[u\x1b[?25l!";
  PcScreen whole = DoorScreen();
  whole.Write(bytes);
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    PcScreen split = DoorScreen();
    split.Write(bytes.substr(0, cut));
    split.Write(bytes.substr(cut));
    ASSERT_TRUE(split == whole) << "split at " << cut;
  }
  PcScreen bytewise = DoorScreen();
  for (char b : bytes) bytewise.Write(std::string(1, b));
  EXPECT_TRUE(bytewise == whole);
}

TEST(PcScreenTest, HostileParametersAreCappedAndIgnored) {
  // Seventeen parameters: only the first sixteen count.
  PcScreen a;
  a.Write("\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1mX");
  EXPECT_EQ(a.At(1, 1).attr, 0x07);
  PcScreen b;
  b.Write("\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1mX");
  EXPECT_EQ(b.At(1, 1).attr, 0x0F);

  // Huge numbers and endless parameter lists neither overflow nor print.
  PcScreen c = DoorScreen();
  c.Write("\x1b[" + std::string(100000, '9') + "m");
  c.Write("\x1b[" + std::string(100000, ';') + "31mX");
  c.Write("\x1b[" + std::string(50000, '9') + ";" + std::string(50000, '9') + "H");
  EXPECT_EQ(Text(c, 1, 1, 2), "X ");
  EXPECT_EQ(c.At(1, 1).attr, 0x07);  // the 31 came after the sixteenth parameter
  EXPECT_EQ(c.CursorRow(), 23);
  EXPECT_EQ(c.CursorCol(), 80);
  ExpectBarsUntouched(c);
}

TEST(PcScreenTest, MalformedSequencesEndAndTheByteCounts) {
  struct Case {
    std::string bytes;
    std::string row1, row2;  // first three characters of rows 1 and 2
  };
  const std::vector<Case> cases = {
      // A control byte ends an unfinished sequence and is then obeyed.
      {"\x1b[12\r\nX", "   ", "X  "},
      // ESC inside a sequence starts a new one.
      {"\x1b[1;3\x1b[2CX", "  X", "   "},
      // A glyph byte ends the sequence and is printed.
      {std::string("\x1b[5\x82X"), "\x82X ", "   "},
      // ESC followed by something other than [: a short sequence, consumed.
      {"\x1b"
       "cA\x1b(BB\x1b"
       "7C",
       "ABC", "   "},
      // ESC before a byte that cannot follow it: the ESC is dropped.
      {"\x1b\rZ", "Z  ", "   "},
      // Private and intermediate sequences are consumed whole.
      {"\x1b[?1049h\x1b[=3h\x1b[2 qQ", "Q  ", "   "},
  };
  for (const Case& c : cases) {
    PcScreen s = DoorScreen();
    s.Write(c.bytes);
    EXPECT_EQ(Text(s, 1, 1, 3), c.row1) << Visible(c.bytes);
    EXPECT_EQ(Text(s, 2, 1, 3), c.row2) << Visible(c.bytes);
  }
}

TEST(PcScreenTest, CellAccessReachesEveryRowAndKeepsTheCursor) {
  PcScreen s = DoorScreen();
  s.SetCursor(4, 4);
  s.PutCell(25, 80, 'Z', 0xCF);
  s.PutCell(0, 1, 'Q', 0x07);
  s.PutCell(26, 1, 'Q', 0x07);
  s.PutCell(1, 81, 'Q', 0x07);
  EXPECT_EQ(s.At(25, 80), (Cell{'Z', 0xCF}));
  EXPECT_EQ(s.At(0, 0), (Cell{' ', 0x07}));
  EXPECT_EQ(s.At(26, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(s.CursorRow(), 4);
  EXPECT_EQ(s.CursorCol(), 4);
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(s.RowText(r), std::string(80, ' '));
}

TEST(PcScreenTest, TeletypeObeysOnlyCrLfBsBel) {
  PcScreen s = DoorScreen();
  s.SetAttr(0x1E);
  s.SetCursor(3, 78);
  for (unsigned char ch : std::string("ab\x1b\t\bc\a\r\nd")) s.Teletype(ch);
  // a b at 78, 79; ESC at 80, wrap; TAB glyph at 4,1; BS back; c over the TAB.
  EXPECT_EQ(s.At(3, 78), (Cell{'a', 0x1E}));
  EXPECT_EQ(s.At(3, 79), (Cell{'b', 0x1E}));
  EXPECT_EQ(s.At(3, 80), (Cell{0x1b, 0x1E}));
  EXPECT_EQ(s.At(4, 1), (Cell{'c', 0x1E}));
  EXPECT_EQ(s.At(5, 1), (Cell{'d', 0x1E}));
  EXPECT_EQ(s.Bells(), 1);
  EXPECT_EQ(s.CursorRow(), 5);
  EXPECT_EQ(s.CursorCol(), 2);
}

TEST(PcScreenTest, WindowAndClears) {
  PcScreen s = DoorScreen();
  s.SetWindow(5, 3);  // refused
  EXPECT_EQ(s.WindowTop(), 1);
  EXPECT_EQ(s.WindowBottom(), 23);
  s.SetWindow(-4, 40);
  EXPECT_EQ(s.WindowTop(), 1);
  EXPECT_EQ(s.WindowBottom(), 25);
  s.SetWindow(1, 23);

  s.SetAttr(0x4F);
  s.SetCursor(9, 9);
  s.ClearWindow();
  EXPECT_EQ(s.At(23, 80), (Cell{' ', 0x4F}));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);
  ExpectBarsUntouched(s);

  s.SetAttr(0x07);
  s.SetCursor(9, 9);
  s.ClearAll();
  for (const Cell& c : s.Cells()) ASSERT_EQ(c, (Cell{' ', 0x07}));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);

  s.SetCursor(30, -2);
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.CursorCol(), 1);
}

}  // namespace
}  // namespace gatehouse
