// The emulated 80x25 PC text screen: the single truth of the local screen.
//
// Pure: bytes written to the console device go in, cells come out; no I/O.
// It offers the two ways a DOS program drew: the console device with its ANSI
// driver (Write: ESC[r;cH and f, ESC[...m, ESC[2J, ESC[K, ESC[A-D, ESC[s/u,
// CR, LF, BS, TAB, BEL; every other byte is a glyph) and BIOS-like services
// (cell writes with an attribute, cursor, text window). Rows and columns are
// counted from 1. Output through Write and NewLine stays inside the text
// window (rows 1 to 23 by default) and scrolls within it; PutCell reaches
// every row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gatehouse {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

class PcScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  PcScreen();

  // The console device with its ANSI driver. Escape sequences may be split
  // across calls. Numeric parameters are capped, so hostile input cannot
  // overflow or loop.
  void Write(std::string_view bytes);

  // BIOS: writes one character with an attribute at (row, col) without
  // moving the cursor. Positions off the screen are ignored.
  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr);
  Cell At(int row, int col) const;

  // BIOS teletype: writes a character at the cursor in the current
  // attribute and advances, interpreting CR, LF, BS and BEL.
  void Teletype(std::uint8_t ch);

  // Cursor, clamped to the screen.
  void SetCursor(int row, int col);
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void ShowCursor(bool visible) { cursor_visible_ = visible; }
  bool CursorVisible() const { return cursor_visible_; }

  // The text window (inclusive rows). SetWindow(1, 25) makes the whole
  // screen writable; the door keeps rows 1 to 23 for output.
  void SetWindow(int top, int bottom);
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  // The current text attribute, used by Write, Teletype and the clears.
  void SetAttr(std::uint8_t attr) { attr_ = attr; }
  std::uint8_t Attr() const { return attr_; }

  // Fills the text window with blanks in the current attribute; cursor to
  // the window's top left.
  void ClearWindow();
  // Fills the whole screen with blanks in the current attribute; cursor to 1,1.
  void ClearAll();
  // CR LF inside the text window, scrolling it when the cursor is on its
  // last row.
  void NewLine();

  // Number of BEL bytes seen (the local bell).
  int Bells() const { return bells_; }

  // The characters of one row, for tests and diagnostics.
  std::string RowText(int row) const;
  const std::array<Cell, kRows * kCols>& Cells() const { return cells_; }

  bool operator==(const PcScreen& other) const;

 private:
  void PutGlyph(std::uint8_t ch);
  void LineFeed();
  void ScrollWindowUp();
  void ExecuteCsi(char final_byte);

  std::array<Cell, kRows * kCols> cells_;
  int row_ = 1, col_ = 1;
  int saved_row_ = 1, saved_col_ = 1;
  int top_ = 1, bottom_ = kRows;
  std::uint8_t attr_ = 0x07;
  bool cursor_visible_ = true;
  int bells_ = 0;

  // ANSI parser state.
  enum class ParseState { kGround, kEscape, kCsi };
  ParseState state_ = ParseState::kGround;
  static constexpr int kMaxParams = 16;
  std::array<int, kMaxParams> params_{};
  int param_count_ = 0;
  bool param_started_ = false;
  bool private_marker_ = false;
};

}  // namespace gatehouse
