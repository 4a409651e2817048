#include "platform/terminal_view.h"

#include <sys/ioctl.h>

#include <algorithm>

#include "platform/cp437.h"

namespace gatehouse {

namespace {

constexpr int kCols = PcScreen::kCols;
constexpr int kTextRows = 23;
constexpr int kFirstBarRow = 24;
constexpr int kSecondBarRow = 25;

Cell& CellAt(Frame& f, int row, int col) { return f.cells[(row - 1) * kCols + (col - 1)]; }
const Cell& CellAt(const Frame& f, int row, int col) {
  return f.cells[(row - 1) * kCols + (col - 1)];
}

std::string TooSmallNotice(int rows, int cols) {
  // Auto-wrap back on, so that the notice wraps on a narrow terminal.
  return "\x1b[0m\x1b[?7h\x1b[H\x1b[2J\x1b[?25l"
         "The sysop's console needs a terminal of at least " +
         std::to_string(TerminalView::kMinCols) + " columns and " +
         std::to_string(TerminalView::kMinRows) + " rows; this one has " + std::to_string(cols) +
         " columns and " + std::to_string(rows) +
         " rows.\r\nMake the terminal larger to see the call.";
}

}  // namespace

Frame ViewOf(const Frame& screen, int rows) {
  if (rows >= PcScreen::kRows) return screen;
  rows = std::max(rows, 2);
  const int text_rows = rows - 1;
  int top = 1;
  if (screen.cursor_row <= kTextRows && screen.cursor_row > text_rows) {
    top = screen.cursor_row - text_rows + 1;
  }
  top = std::min(top, kTextRows - text_rows + 1);

  Frame view;
  view.rows = rows;
  view.cursor_visible = screen.cursor_visible;
  view.cursor_col = screen.cursor_col;
  view.cursor_row = screen.cursor_row > kTextRows ? rows : screen.cursor_row - top + 1;
  for (int r = 1; r <= text_rows; ++r) {
    for (int c = 1; c <= kCols; ++c) CellAt(view, r, c) = CellAt(screen, top + r - 1, c);
  }
  for (int c = 1; c <= kCols; ++c) {
    const bool second = screen.bars_second_row || c >= kStatusSpliceCol;
    CellAt(view, rows, c) = CellAt(screen, second ? kSecondBarRow : kFirstBarRow, c);
  }
  return view;
}

void TerminalView::Resize(int rows, int cols) {
  rows_ = rows > 0 ? rows : PcScreen::kRows;
  cols_ = cols > 0 ? cols : kCols;
  shown_.reset();
  notice_shown_ = false;
}

std::string TerminalView::Draw(const Frame& screen) {
  if (TooSmall()) {
    shown_.reset();
    if (notice_shown_) return {};
    notice_shown_ = true;
    return TooSmallNotice(rows_, cols_);
  }
  notice_shown_ = false;
  const Frame next = ViewOf(screen, rows_);
  if (shown_ && *shown_ == next) return {};
  std::string bytes = RenderDiff(shown_ ? &*shown_ : nullptr, next);
  shown_ = next;
  return bytes;
}

std::string TextWindowAsLines(const Frame& screen) {
  auto blank = [&](int row, int col) {
    const std::uint8_t ch = CellAt(screen, row, col).ch;
    return ch == ' ' || ch == 0;
  };
  int last = 0;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      if (!blank(row, col)) last = row;
    }
  }
  std::string out;
  for (int row = 1; row <= last; ++row) {
    int end = kCols;
    while (end > 0 && blank(row, end)) --end;
    for (int col = 1; col <= end; ++col) out += Cp437ToUtf8(CellAt(screen, row, col).ch);
    out += "\r\n";
  }
  return out;
}

void TerminalView::FitTo(int fd) {
  int rows = 0, cols = 0;
  TerminalSize(fd, &rows, &cols);
  Resize(rows, cols);
}

bool TerminalSize(int fd, int* rows, int* cols) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return true;
}

void SetRawMode(int fd, const termios& saved) {
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
}

}  // namespace gatehouse
