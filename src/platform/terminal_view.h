// What the sysop's terminal shows of the emulated PC screen.
//
// A terminal of 25 rows or more shows the whole 80x25 screen. A shorter one
// shows as many rows of the text window (rows 1 to 23) as fit, scrolled so
// that the cursor stays in view, and one status line below them: the start
// of row 24 (node, speed, caller's name, title) joined to the end of row 25
// (help key, time left, clock), or, while the help bar is up, its row of
// F-keys; so an 80x24 terminal hides nothing of the caller's screen. A terminal narrower than 80
// columns or lower than kMinRows rows gets a plain notice instead of a garbled screen.
//
// The door's own terminal in a LOCAL session and `qlist --attach` draw
// through the same view, so both look alike.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/renderer.h"

namespace gatehouse {

// The columns where the one status line of a short view switches from row
// 24 to row 25.
inline constexpr int kStatusSpliceCol = 60;

// The rows of `screen` that a terminal of `rows` rows (at least kMinRows)
// shows, with the cursor moved to match; `rows` of 25 or more give the screen
// as it is.
Frame ViewOf(const Frame& screen, int rows);

class TerminalView {
 public:
  static constexpr int kMinRows = 10;
  static constexpr int kMinCols = 80;

  // The terminal's size; the next Draw repaints everything. A size of 0
  // (a terminal that does not know its size) counts as 80x25.
  void Resize(int rows, int cols);
  // Resize to the size of the terminal on `fd` (80x25 when it does not say).
  void FitTo(int fd);
  // The next Draw repaints everything (Ctrl-L, a terminal handed back).
  void Invalidate() { shown_.reset(); }
  // The bytes that bring the terminal up to show `screen`; empty when it
  // already does.
  std::string Draw(const Frame& screen);

  bool TooSmall() const { return rows_ < kMinRows || cols_ < kMinCols; }

 private:
  int rows_ = 25, cols_ = 80;
  std::optional<Frame> shown_;
  bool notice_shown_ = false;
};

// The text rows (1 to 23) of `screen` as UTF-8 lines, each ended by CR LF,
// without colours, trailing blanks or the blank rows after the last text:
// what stays in the sysop's terminal when a console ends.
std::string TextWindowAsLines(const Frame& screen);

// Reads the size of the terminal on `fd`: false (and nothing changed) when
// it is not a terminal or does not know its size.
bool TerminalSize(int fd, int* rows, int* cols);

// What a console writes when it takes the sysop's terminal: the alternate
// screen, on which what the view draws assumes nothing else.
inline constexpr std::string_view kEnterAltScreen = "\x1b[?1049h";
// What it writes when it gives the terminal back: colours reset, line wrap
// and cursor on, the normal screen back.
inline constexpr std::string_view kLeaveAltScreen = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Puts the terminal on `fd` in raw mode (each key read as it comes, nothing
// echoed or translated), starting from its settings `saved`, which put it back.
void SetRawMode(int fd, const termios& saved);

}  // namespace gatehouse
