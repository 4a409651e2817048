#include "platform/renderer.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cp437.h"
#include "support/fake_platform.h"

namespace gatehouse {
namespace {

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

// ---------------------------------------------------------------------------
// A small terminal, enough to read back what the renderer writes: CUP, SGR
// (0, 5, 30-37, 90-97, 40-47), ?25h/l, ?7h/l, 2J and UTF-8 glyphs. Anything
// else, a glyph in the terminal's default colours, or a glyph written past
// column 80 (which would wrap or scroll) is recorded as an error.
class TerminalModel {
 public:
  TerminalModel() {
    for (int b = 1; b <= 255; ++b) glyph_to_byte_[Cp437ToUtf8(b)] = b;
    // Whatever the terminal showed before: anything but the frame.
    cells_.fill(Cell{'?', 0x5A});
  }

  void Apply(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && error_.empty()) {
      if (bytes[i] == '\x1b') {
        i = Sequence(bytes, i);
      } else {
        i = Glyph(bytes, i);
      }
    }
  }

  // Empty when the terminal shows `f` exactly (a zero byte shows as a blank).
  std::string Differs(const Frame& f) const {
    if (!error_.empty()) return "terminal error: " + error_;
    for (int i = 0; i < kRows * kCols; ++i) {
      Cell want = f.cells[i];
      if (want.ch == 0) want.ch = ' ';
      if (cells_[i] != want) {
        return "cell " + std::to_string(i / kCols + 1) + "," + std::to_string(i % kCols + 1) +
               " shows " + std::to_string(cells_[i].ch) + "/" + std::to_string(cells_[i].attr) +
               " wants " + std::to_string(want.ch) + "/" + std::to_string(want.attr);
      }
    }
    if (row_ != f.cursor_row || col_ != f.cursor_col) {
      return "cursor at " + std::to_string(row_) + "," + std::to_string(col_);
    }
    if (visible_ != f.cursor_visible) return "cursor visibility";
    return "";
  }

  bool auto_wrap() const { return auto_wrap_; }

 private:
  std::size_t Sequence(std::string_view b, std::size_t i) {
    if (i + 1 >= b.size() || b[i + 1] != '[') {
      error_ = "bare ESC";
      return b.size();
    }
    std::size_t j = i + 2;
    while (j < b.size() && !(b[j] >= 0x40 && b[j] <= 0x7E)) ++j;
    if (j == b.size()) {
      error_ = "unterminated sequence";
      return j;
    }
    const std::string params(b.substr(i + 2, j - i - 2));
    const char final_byte = b[j];
    const std::string whole = params + final_byte;
    if (whole == "?25h" || whole == "?25l") {
      visible_ = final_byte == 'h';
    } else if (whole == "?7h" || whole == "?7l") {
      auto_wrap_ = final_byte == 'h';
    } else if (final_byte == 'J' && params == "2") {
      cells_.fill(Cell{' ', 0xA5});  // the terminal's default colours, not a PC attribute
    } else if (final_byte == 'H') {
      const auto semi = params.find(';');
      row_ = std::stoi(params.substr(0, semi));
      col_ = std::stoi(params.substr(semi + 1));
      if (row_ < 1 || row_ > kRows || col_ < 1 || col_ > kCols) error_ = "move off the screen";
      at_edge_ = false;
    } else if (final_byte == 'm') {
      Sgr(params);
    } else {
      error_ = "unknown sequence " + Visible(b.substr(i, j - i + 1));
    }
    return j + 1;
  }

  void Sgr(const std::string& params) {
    std::size_t pos = 0;
    while (pos <= params.size()) {
      const std::size_t end = std::min(params.find(';', pos), params.size());
      const int p = end == pos ? 0 : std::stoi(params.substr(pos, end - pos));
      static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      if (p == 0) {
        fore_ = back_ = -1;
        blink_ = false;
      } else if (p == 5) {
        blink_ = true;
      } else if (p >= 30 && p <= 37) {
        fore_ = kAnsiToPc[p - 30];
      } else if (p >= 90 && p <= 97) {
        fore_ = kAnsiToPc[p - 90] + 8;
      } else if (p >= 40 && p <= 47) {
        back_ = kAnsiToPc[p - 40];
      } else {
        error_ = "unknown SGR " + std::to_string(p);
      }
      pos = end + 1;
    }
  }

  std::size_t Glyph(std::string_view b, std::size_t i) {
    const unsigned char lead = b[i];
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const auto it = glyph_to_byte_.find(b.substr(i, len));
    if (it == glyph_to_byte_.end()) {
      error_ = "not a code page 437 glyph";
      return b.size();
    }
    if (fore_ < 0 || back_ < 0) {
      error_ = "glyph in the terminal's default colours";
      return b.size();
    }
    if (at_edge_) {
      error_ = "glyph written past column 80";
      return b.size();
    }
    cells_[(row_ - 1) * kCols + col_ - 1] =
        Cell{it->second, static_cast<std::uint8_t>((blink_ ? 0x80 : 0) | back_ << 4 | fore_)};
    if (col_ < kCols) {
      ++col_;
    } else {
      at_edge_ = true;
    }
    return i + len;
  }

  std::unordered_map<std::string_view, std::uint8_t> glyph_to_byte_;
  std::array<Cell, kRows * kCols> cells_;
  int row_ = 1, col_ = 1;
  bool visible_ = true, auto_wrap_ = true, at_edge_ = false;
  int fore_ = -1, back_ = -1;
  bool blink_ = false;
  std::string error_;
};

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
    case 0:
      break;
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
    case 5:
      f = RandomFrame(rng);
      break;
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
