#include "console/replay.h"

#include <cstdint>
#include <string>

#include "dropfile/session.h"
#include "platform/platform.h"
#include "screen/attributes.h"
#include "screen/clreol.h"
#include "screen/display.h"

namespace gatehouse {

namespace {

constexpr int kTextRows = 23;
constexpr int kCols = 80;

struct Colours {
  int fore = 0;
  int back = 0;
  int blink = 0;
  bool operator==(const Colours&) const = default;
};

Colours ColoursOf(std::uint16_t cell) {
  Colours c;
  UnpackAttr(c.fore, c.back, cell >> 8);
  if (c.fore > 15) {
    c.fore -= 16;
    c.blink = 1;
  }
  return c;
}

void Write(const std::string& text, const Colours& c, int newLine = 0) {
  DoorPrint(text, {.fore = c.fore, .back = c.back, .blink = c.blink, .newLine = newLine});
}

// A row written up to its last column leaves the console driver's cursor on
// the next row already, so the line end after it goes one row too far (and
// after row 22 scrolls the text window); the saved cells are put back whole.
void RestoreLocalText(const ScreenCopy& saved) {
  PcScreen& screen = Plat().console().Screen();
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const std::uint16_t cell = saved[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
      screen.PutCell(row, col, static_cast<std::uint8_t>(cell & 0xFF),
                     static_cast<std::uint8_t>(cell >> 8));
    }
  }
}

}  // namespace

void DoorReplayScreen(const ScreenCopy& saved) {
  DoorCls();
  Colours current = ColoursOf(saved[0]);
  current.blink = 0;
  std::string pending;
  for (int k = 1; k <= kTextRows * kCols; ++k) {
    const std::uint16_t cell = saved[static_cast<std::size_t>(k - 1)];
    const char ch = static_cast<char>(cell & 0xFF);
    const Colours colours = ColoursOf(cell);
    if (colours == current) {
      pending += ch;
    } else {
      Write(pending, current);
      Write(std::string(1, ch), colours);
      pending.clear();
    }
    current = colours;
    if (k % kCols == 0) {
      Write(pending, current, k / kCols < kTextRows ? 1 : 0);
      pending.clear();
    }
  }
  if (Session().LocalDisplay == -1) RestoreLocalText(saved);
}

}  // namespace gatehouse
