#include "screen/local_backspace.h"

#include "platform/platform.h"

namespace gatehouse {

void CellBefore(int& row, int& col) {
  if (col > 1) {
    --col;
  } else if (row > 1) {
    --row;
    col = PcScreen::kCols;
  }
}

void LocalBackspace(int row, int col) {
  CellBefore(row, col);
  PcScreen& screen = Plat().console().Screen();
  screen.SetCursor(row, col);
  screen.Teletype(' ');
}

}  // namespace gatehouse
