#include "platform/renderer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace gatehouse {

namespace {

constexpr int kRows = PcScreen::kRows;
constexpr int kCols = PcScreen::kCols;

// PC colour numbers 0-7 to ANSI colour order.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";

// Writes cells to the terminal, keeping a model of its cursor and colours.
class Painter {
 public:
  // The terminal's cursor is at (row, col), or unknown when row is 0.
  explicit Painter(int row, int col) : row_(row), col_(col) {}

  void Put(int row, int col, Cell cell) {
    MoveTo(row, col);
    if (!sgr_known_ || cell.attr != sgr_) {
      out_ += SgrForAttr(cell.attr);
      sgr_ = cell.attr;
      sgr_known_ = true;
    }
    out_ += Cp437ToUtf8(cell.ch);
    // In column 80 the terminal's cursor stays put (with a wrap pending when
    // auto-wrap is on): only an absolute move may follow.
    if (col < kCols) {
      col_ = col + 1;
    } else {
      row_ = 0;
    }
  }

  void MoveTo(int row, int col) {
    if (row == row_ && col == col_) return;
    out_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    row_ = row;
    col_ = col;
  }

  std::string& out() { return out_; }

 private:
  std::string out_;
  int row_, col_;
  std::uint8_t sgr_ = 0;
  bool sgr_known_ = false;
};

const Cell& CellAt(const Frame& f, int row, int col) {
  return f.cells[(row - 1) * kCols + (col - 1)];
}

}  // namespace

Frame Frame::Of(const PcScreen& screen) {
  Frame f;
  f.cells = screen.Cells();
  f.cursor_row = screen.CursorRow();
  f.cursor_col = screen.CursorCol();
  f.cursor_visible = screen.CursorVisible();
  f.bars_second_row = screen.OneLineBarsForm() == PcScreen::OneLineBars::kSecondRow;
  return f;
}

std::string SgrForAttr(std::uint8_t attr) {
  const int fore = attr & 0x0F;
  const int back = (attr >> 4) & 0x07;
  const int fg = (fore < 8 ? 30 : 90) + kPcToAnsi[fore & 7];
  std::string s = "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(40 + kPcToAnsi[back]);
  if (attr & 0x80) s += ";5";
  s += "m";
  return s;
}

std::string RenderDiff(const Frame* prev, const Frame& next) {
  const int rows = std::clamp(next.rows, 1, kRows);
  const int cursor_row = std::clamp(next.cursor_row, 1, rows);
  const int cursor_col = std::clamp(next.cursor_col, 1, kCols);

  if (prev == nullptr || prev->rows != next.rows) {
    Painter p(0, 0);
    p.out() += kHideCursor;
    p.out() += "\x1b[?7l\x1b[0m\x1b[2J";
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= kCols; ++c) p.Put(r, c, CellAt(next, r, c));
    }
    p.MoveTo(cursor_row, cursor_col);
    if (next.cursor_visible) p.out() += kShowCursor;
    return std::move(p.out());
  }

  const bool cells_differ = prev->cells != next.cells;
  Painter p(std::clamp(prev->cursor_row, 1, rows), std::clamp(prev->cursor_col, 1, kCols));
  bool visible = prev->cursor_visible;
  if (cells_differ && visible) {
    p.out() += kHideCursor;
    visible = false;
  }
  if (cells_differ) {
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= kCols; ++c) {
        const Cell& cell = CellAt(next, r, c);
        if (cell != CellAt(*prev, r, c)) p.Put(r, c, cell);
      }
    }
  }
  p.MoveTo(cursor_row, cursor_col);
  if (next.cursor_visible != visible) p.out() += next.cursor_visible ? kShowCursor : kHideCursor;
  return std::move(p.out());
}

}  // namespace gatehouse
