// Mirrors the emulated PC screen onto a real terminal.
//
// A function of two frames: the bytes (xterm sequences, SGR colours, UTF-8)
// that turn the terminal showing `prev` into one showing `next`. Only changed
// cells are drawn; a model of the real cursor and the current SGR state skips
// useless moves and colour changes.
//
// The output never makes the terminal scroll or wrap: a full draw turns
// auto-wrap off (CSI ?7l), and after a glyph in column 80 the next glyph is
// always preceded by an absolute move, so the output is also safe on a
// terminal whose auto-wrap is on (the pending wrap is never taken). Whoever
// hands the terminal back turns auto-wrap on again (CSI ?7h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc_screen.h"

namespace gatehouse {

struct Frame {
  std::array<Cell, PcScreen::kRows * PcScreen::kCols> cells{};
  int cursor_row = 1, cursor_col = 1;
  bool cursor_visible = true;
  // The rows that are drawn (1 to `rows`): a view for a terminal shorter
  // than the PC screen uses fewer than 25.
  int rows = PcScreen::kRows;
  // Which one line a short terminal shows of the bars (PcScreen::OneLineBars).
  bool bars_second_row = false;
  bool operator==(const Frame&) const = default;

  static Frame Of(const PcScreen& screen);
};

// Bytes that change the terminal from `prev` to `next`. With `prev` null, or
// of another height than `next`, the whole frame is drawn: cursor hidden, auto-wrap off, colours
// reset, screen cleared, every cell drawn, then the cursor placed and shown when `next` shows it.
// With `prev` given, the terminal is taken to show exactly `prev` with its cursor where `prev` has
// it (the SGR state is taken as unknown); the result is empty when nothing differs. The cursor is
// hidden while cells are drawn and ends at `next`'s position in `next`'s visibility.
std::string RenderDiff(const Frame* prev, const Frame& next);

// The SGR sequence that selects a PC attribute: "\x1b[0;<fg>;<bg>m", with
// ";5" before the "m" for blink. PC colours 0-7 are 30-37 in ANSI order,
// 8-15 the bright 90-97; backgrounds 40-47.
std::string SgrForAttr(std::uint8_t attr);

}  // namespace gatehouse
