#include "platform/renderer.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/fake_platform.h"
#include "support/terminal_model.h"

namespace gatehouse {
namespace {

using testing::TerminalModel;
using testing::Visible;

constexpr int kRows = PcScreen::kRows;
constexpr int kCols = PcScreen::kCols;

// ---------------------------------------------------------------------------
// Code page 437.

TEST(Cp437Test, ControlBytesShowTheirPcGlyphs) {
  const std::string glyphs = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  std::string shown;
  for (int b = 1; b <= 31; ++b) shown += Cp437ToUtf8(static_cast<std::uint8_t>(b));
  EXPECT_EQ(shown, glyphs);
  EXPECT_EQ(Cp437ToUtf8(127), "⌂");
  EXPECT_EQ(Cp437ToUtf8(0), " ");
  for (int b = 32; b <= 126; ++b) {
    EXPECT_EQ(Cp437ToUtf8(static_cast<std::uint8_t>(b)), std::string(1, static_cast<char>(b)));
  }
}

// The upper half against the C library's own code page 437 table.
TEST(Cp437Test, UpperHalfMatchesTheSystemCodePage) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 128; b <= 255; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    std::size_t inleft = 1, outleft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<std::size_t>(-1)) << b;
    EXPECT_EQ(Cp437ToUtf8(static_cast<std::uint8_t>(b)), std::string(out, outp)) << "byte " << b;
  }
  iconv_close(cd);
}

// Each glyph is one character, and bytes 1-255 are told apart, so a terminal
// advances one column per cell and the screen can be read back.
TEST(Cp437Test, GlyphsAreSingleDistinctCharacters) {
  std::set<std::string> seen;
  for (int b = 1; b <= 255; ++b) {
    const std::string g(Cp437ToUtf8(static_cast<std::uint8_t>(b)));
    ASSERT_FALSE(g.empty()) << b;
    const unsigned char lead = g[0];
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    EXPECT_EQ(g.size(), len) << "byte " << b;
    EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " repeats " << g;
  }
}

Frame BlankFrame() { return Frame::Of(PcScreen()); }

Frame RandomFrame(std::mt19937& rng) {
  Frame f;
  for (Cell& c : f.cells) {
    c.ch = static_cast<std::uint8_t>(rng());
    c.attr = static_cast<std::uint8_t>(rng());
  }
  f.cursor_row = 1 + rng() % kRows;
  f.cursor_col = 1 + rng() % kCols;
  f.cursor_visible = rng() % 2;
  return f;
}

// A change of the kind the door makes: a few cells, a run of text, a whole
// row, the last column, or nothing at all; the cursor may move or hide.
Frame Mutate(Frame f, std::mt19937& rng) {
  const auto random_cell = [&] {
    return Cell{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
  };
  switch (rng() % 6) {
    case 0: break;
    case 1:
      for (int n = rng() % 5; n > 0; --n) f.cells[rng() % f.cells.size()] = random_cell();
      break;
    case 2: {
      const std::size_t start = rng() % f.cells.size();
      const std::size_t end = std::min(f.cells.size(), start + rng() % 200);
      const std::uint8_t attr = static_cast<std::uint8_t>(rng());
      for (std::size_t i = start; i < end; ++i) {
        f.cells[i] = Cell{static_cast<std::uint8_t>(rng()), attr};
      }
      break;
    }
    case 3: {
      const int row = rng() % kRows;
      for (int c = 0; c < kCols; ++c) f.cells[row * kCols + c] = random_cell();
      break;
    }
    case 4:
      for (int r = 0; r < kRows; ++r) {
        if (rng() % 2) f.cells[r * kCols + kCols - 1] = random_cell();
      }
      break;
    case 5: f = RandomFrame(rng); break;
  }
  if (rng() % 3 == 0) {
    f.cursor_row = 1 + rng() % kRows;
    f.cursor_col = 1 + rng() % kCols;
  }
  if (rng() % 5 == 0) f.cursor_visible = !f.cursor_visible;
  return f;
}

TEST(RendererTest, FullDrawRoundTrips) {
  std::mt19937 rng(1993);
  for (int round = 0; round < 20; ++round) {
    const Frame f = RandomFrame(rng);
    TerminalModel term;
    term.Apply(RenderDiff(nullptr, f));
    ASSERT_EQ(term.Differs(f), "") << "round " << round;
    EXPECT_FALSE(term.auto_wrap());
  }
}

TEST(RendererTest, DiffsOfRandomFramesRoundTrip) {
  std::mt19937 rng(1210);
  for (int run = 0; run < 10; ++run) {
    Frame prev = RandomFrame(rng);
    TerminalModel term;
    term.Apply(RenderDiff(nullptr, prev));
    for (int step = 0; step < 100; ++step) {
      const Frame next = Mutate(prev, rng);
      const std::string bytes = RenderDiff(&prev, next);
      if (next == prev) {
        ASSERT_EQ(bytes, "");
      }
      term.Apply(bytes);
      ASSERT_EQ(term.Differs(next), "") << "run " << run << " step " << step;
      prev = next;
    }
  }
}

TEST(RendererTest, DoorScreensRoundTrip) {
  PcScreen s;
  s.SetWindow(1, 23);
  TerminalModel term;
  Frame prev = Frame::Of(s);
  term.Apply(RenderDiff(nullptr, prev));
  const std::vector<std::string> outputs = {
      "\x1b[1;37;40m\x1b[2J\r\n",
      "\x1b[2;10f\x1b[0;33;40m\xc9\xcd\xcd\xcd\xbb\x1b[0m",
      "\x1b[23;26f\x1b[1;31;40m Press (\x1b[0m\x1b[1;37;40m\x1b[5;37;40mENTER\x1b[0m",
      "\x1b[23;70f0123456789ABCDEF\r\n\x01\x02\x7f\xff",
  };
  for (const std::string& out : outputs) {
    s.Write(out);
    s.PutCell(25, 80, '*', 0x4E);
    s.ShowCursor(out.size() % 2);
    const Frame next = Frame::Of(s);
    term.Apply(RenderDiff(&prev, next));
    ASSERT_EQ(term.Differs(next), "") << Visible(out);
    prev = next;
  }
}

TEST(RendererTest, FrameOfCopiesCellsCursorAndVisibility) {
  PcScreen s;
  s.PutCell(25, 80, 'x', 0x1E);
  s.SetCursor(7, 9);
  s.ShowCursor(false);
  const Frame f = Frame::Of(s);
  EXPECT_EQ(f.cells, s.Cells());
  EXPECT_EQ(f.cursor_row, 7);
  EXPECT_EQ(f.cursor_col, 9);
  EXPECT_FALSE(f.cursor_visible);
}

TEST(RendererTest, SgrForPcAttributes) {
  struct Case {
    std::uint8_t attr;
    std::string sgr;
  };
  const std::vector<Case> cases = {
      {0x07, "\x1b[0;37;40m"}, {0x00, "\x1b[0;30;40m"},   {0x01, "\x1b[0;34;40m"},
      {0x06, "\x1b[0;33;40m"}, {0x08, "\x1b[0;90;40m"},   {0x0E, "\x1b[0;93;40m"},
      {0x0C, "\x1b[0;91;40m"}, {0x1F, "\x1b[0;97;44m"},   {0x63, "\x1b[0;36;43m"},
      {0x70, "\x1b[0;30;47m"}, {0xCF, "\x1b[0;97;41;5m"}, {0x83, "\x1b[0;36;40;5m"},
  };
  for (const Case& c : cases) EXPECT_EQ(SgrForAttr(c.attr), c.sgr) << int{c.attr};
}

TEST(RendererTest, DiffWritesOnlyWhatChanged) {
  const Frame blank = BlankFrame();
  struct Case {
    const char* name;
    void (*change)(Frame&);
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"nothing", [](Frame&) {}, ""},
      {"cursor moved", [](Frame& f) { f.cursor_row = 5, f.cursor_col = 7; }, "\x1b[5;7H"},
      {"cursor hidden", [](Frame& f) { f.cursor_visible = false; }, "\x1b[?25l"},
      {"one cell",
       [](Frame& f) {
         f.cells[2 * kCols + 3] = Cell{'X', 0x07};
       },
       "\x1b[?25l\x1b[3;4H\x1b[0;37;40mX\x1b[1;1H\x1b[?25h"},
      {"a run in one colour",
       [](Frame& f) {
         f.cells[2 * kCols + 3] = Cell{'X', 0x1E};
         f.cells[2 * kCols + 4] = Cell{0xC9, 0x1E};
         f.cursor_row = 3, f.cursor_col = 6;
       },
       "\x1b[?25l\x1b[3;4H\x1b[0;93;44mX╔\x1b[?25h"},
      {"a colour change in a run",
       [](Frame& f) {
         f.cells[3] = Cell{'a', 0x0E};
         f.cells[4] = Cell{'b', 0x8C};
         f.cells[5] = Cell{'c', 0x8C};
       },
       "\x1b[?25l\x1b[1;4H\x1b[0;93;40ma\x1b[0;91;40;5mbc\x1b[1;1H\x1b[?25h"},
      {"the last column, then the next row",
       [](Frame& f) {
         f.cells[kCols - 1] = Cell{'e', 0x07};
         f.cells[kCols] = Cell{'n', 0x07};
         f.cursor_visible = false;
       },
       "\x1b[?25l\x1b[1;80H\x1b[0;37;40me\x1b[2;1Hn\x1b[1;1H"},
  };
  for (const Case& c : cases) {
    Frame next = blank;
    c.change(next);
    EXPECT_EQ(Visible(RenderDiff(&blank, next)), Visible(c.bytes)) << c.name;
  }
}

TEST(RendererTest, FullDrawOfABlankScreen) {
  Frame f = BlankFrame();
  f.cursor_row = 2;
  f.cursor_col = 3;
  std::string want = "\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
  for (int r = 1; r <= kRows; ++r) {
    want += "\x1b[" + std::to_string(r) + ";1H";
    if (r == 1) want += "\x1b[0;37;40m";
    want += std::string(kCols, ' ');
  }
  want += "\x1b[2;3H\x1b[?25h";
  EXPECT_EQ(Visible(RenderDiff(nullptr, f)), Visible(want));
}

}  // namespace
}  // namespace gatehouse
