// The emulated 80x25 PC text screen: the single truth of the local screen.
//
// Pure: bytes written to the console device go in, cells come out; no I/O.
// It offers the two ways a DOS program drew: the console device with its ANSI
// driver (Write) and BIOS-like services (cell writes with an attribute,
// teletype, cursor, text window). Rows and columns are counted from 1.
//
// The text window. Output through Write, Teletype and NewLine stays inside
// the text window (rows 1 to 25 until SetWindow; the door keeps rows 1 to 23)
// and scrolls within it; rows outside it change only through PutCell and the
// clears. Positioned rows (ESC[r;cH) are screen rows, held into the window.
// When one of these output calls starts while the cursor stands outside the
// window (SetCursor or SetWindow put it there), the cursor first moves to the
// nearest window row in the same column.
//
// The console device (Write) understands:
//   ESC[r;cH, ESC[r;cf   cursor to row r, column c (missing or 0 = 1)
//   ESC[nA/B/C/D         cursor up/down/right/left n (default 1), held in the
//                        window and in columns 1..80
//   ESC[s, ESC[u         save / restore the cursor
//   ESC[2J               clear the text window, cursor to its top left
//   ESC[K, ESC[0K        erase to the end of the line; ESC[1K from the start of
//                        the line to the cursor, ESC[2K the whole line
//   ESC[...m             0 grey on black, 1 bright, 5 blink, 7 reverse,
//                        8 concealed, 30-37 foreground, 40-47 background
//                        (ANSI colour order), none = 0
//   CR column 1; LF next row (column kept), scrolling on the window's last row;
//   BS one left, not past column 1, nothing erased; TAB to the next column
//   1+8k (at most 80); BEL counted, no cell.
// Every other byte, control bytes included, is a glyph written at the cursor
// in the current attribute; after a glyph in column 80 the cursor wraps at
// once to column 1 of the next row (scrolling on the window's last row).
// Escape sequences may be split across calls. Other sequences, "ESC[?..."
// private ones and queries (ESC[6n) are consumed and do nothing. A byte that
// cannot continue a sequence (a control byte, a glyph) ends it unexecuted and
// is then handled as ordinary output. Numeric parameters are capped at 9999
// and only the first 16 are kept, so hostile input can neither overflow nor
// loop.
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

  // A blank screen in grey on black, cursor at 1,1 and visible, window 1-25.
  PcScreen();

  // The console device with its ANSI driver (see above).
  void Write(std::string_view bytes);

  // BIOS: writes one character with an attribute at (row, col) on any row,
  // without moving the cursor. Positions off the screen are ignored.
  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr);
  // The cell at (row, col); a blank grey cell for positions off the screen.
  Cell At(int row, int col) const;

  // BIOS teletype: writes a character at the cursor in the current attribute
  // and advances, interpreting CR, LF, BS and BEL (every other byte, ESC and
  // TAB included, is a glyph). Stays in the text window like Write.
  void Teletype(std::uint8_t ch);

  // Cursor, clamped to the screen (not to the window).
  void SetCursor(int row, int col);
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void ShowCursor(bool visible) { cursor_visible_ = visible; }
  bool CursorVisible() const { return cursor_visible_; }

  // The text window (inclusive rows), clamped to 1..25; a window whose top
  // lies below its bottom is refused and the old one kept. The cursor is not
  // moved. SetWindow(1, 25) makes the whole screen writable.
  void SetWindow(int top, int bottom);
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  // The current text attribute, used by Write, Teletype and the clears.
  // SetAttr also ends any reverse or concealed rendition set through Write.
  void SetAttr(std::uint8_t attr);
  std::uint8_t Attr() const { return attr_; }

  // Fills the text window with blanks in the current attribute; cursor to
  // the window's top left.
  void ClearWindow();
  // Fills the whole screen with blanks in the current attribute; cursor to 1,1.
  void ClearAll();
  // CR LF inside the text window, scrolling it when the cursor is on its
  // last row.
  void NewLine();

  // What a terminal too short for rows 24 and 25 shows of them in one line:
  // the start of row 24 joined to the end of row 25 (the status bar), or
  // row 25 alone (the help bar, whose second row holds the F-keys). A hint
  // to the sysop's terminal; not compared by ==.
  enum class OneLineBars : std::uint8_t { kJoined, kSecondRow };
  void SetOneLineBars(OneLineBars form) { one_line_bars_ = form; }
  OneLineBars OneLineBarsForm() const { return one_line_bars_; }

  // Number of BEL bytes seen (the local bell).
  int Bells() const { return bells_; }

  // The 80 character bytes of one row (trailing blanks included); "" for a
  // row off the screen. For tests and diagnostics.
  std::string RowText(int row) const;
  const std::array<Cell, kRows * kCols>& Cells() const { return cells_; }

  // Equal when what the sysop sees and what the next output does are equal:
  // cells, cursor and its visibility, window and attribute. The bell count
  // and the state of a half-received escape sequence are not compared.
  bool operator==(const PcScreen& other) const;

 private:
  enum class ParseState : std::uint8_t { kGround, kEscape, kCsi };
  struct CsiCommand;
  static const CsiCommand kCsiCommands[];

  void Step(std::uint8_t byte);
  void Execute(std::uint8_t byte);
  void PutGlyph(std::uint8_t ch);
  void LineFeed();
  void ScrollWindowUp();
  void EnterWindow();
  void FillRow(int row, int from_col, int to_col);
  void Dispatch(std::uint8_t final_byte);
  int Param(int index, int fallback) const;
  void UpdateAttr();

  // CSI commands.
  void CursorUp();
  void CursorDown();
  void CursorForward();
  void CursorBack();
  void CursorPosition();
  void EraseDisplay();
  void EraseLine();
  void SelectGraphicRendition();
  void SaveCursor();
  void RestoreCursor();

  std::array<Cell, kRows * kCols> cells_;
  int row_ = 1, col_ = 1;
  int saved_row_ = 1, saved_col_ = 1;
  int top_ = 1, bottom_ = kRows;
  std::uint8_t attr_ = 0x07;
  bool cursor_visible_ = true;
  int bells_ = 0;
  OneLineBars one_line_bars_ = OneLineBars::kJoined;

  // The rendition behind attr_, as SGR sets it (PC colour numbers 0-7).
  std::uint8_t fore_ = 7, back_ = 0;
  bool bright_ = false, blink_ = false, reverse_ = false, concealed_ = false;

  // ANSI parser state.
  ParseState state_ = ParseState::kGround;
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxParamValue = 9999;
  std::array<int, kMaxParams> params_{};
  int param_count_ = 0;           // parameters begun, at most kMaxParams + 1
  bool ignore_sequence_ = false;  // private marker or intermediate seen
};

}  // namespace gatehouse
