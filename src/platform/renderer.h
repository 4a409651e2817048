// Mirrors the emulated PC screen onto a real terminal.
//
// A function of two frames: the bytes (xterm sequences, SGR colours, UTF-8)
// that turn the terminal showing `prev` into one showing `next`. Only changed
// cells are drawn; a model of the real cursor and the current SGR state skips
// useless moves and colour changes.
#pragma once

#include <string>

#include "platform/pc_screen.h"

namespace gatehouse {

struct Frame {
  std::array<Cell, PcScreen::kRows * PcScreen::kCols> cells{};
  int cursor_row = 1, cursor_col = 1;
  bool cursor_visible = true;
  bool operator==(const Frame&) const = default;

  static Frame Of(const PcScreen& screen);
};

// Bytes that change the terminal from `prev` to `next`. With `prev` null the
// whole frame is drawn (after a full reset of colours and a clear).
std::string RenderDiff(const Frame* prev, const Frame& next);

// The SGR sequence that selects a PC attribute (foreground, background,
// blink) on an xterm-like terminal.
std::string SgrForAttr(std::uint8_t attr);

}  // namespace gatehouse
