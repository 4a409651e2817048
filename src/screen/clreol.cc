#include "screen/clreol.h"

#include <cstdint>

#include "screen/status.h"
#include "dropfile/session.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "screen/display.h"

namespace gatehouse {

namespace {

// How long the caller's terminal has to answer the cursor-position query,
// and how long the rest of its answer may take once the "[" is in.
constexpr std::int64_t kAnswerWaitMs = 2000;
constexpr std::int64_t kAnswerRestMs = 200;
// Pause after a wake-up that brought no byte from the caller (a local key
// nobody reads here, a dead line), so such a wait cannot turn into a spin.
constexpr std::int64_t kIdleStepMs = 50;

int FoldBackground(int back) {
  if (back >= 32) return 0;
  if (back >= 24) return back - 24;
  if (back >= 16) return back - 16;
  if (back >= 8) return back - 8;
  return back;
}

// Reads the caller's bytes until `stop` arrives (true) or `ms` pass (false).
bool ReadUntil(char stop, std::int64_t ms) {
  Clock& clock = Plat().clock();
  const std::int64_t deadline = clock.MonotonicMs() + ms;
  for (;;) {
    while (SerialCharWaiting()) {
      if (SerialReadChar() == static_cast<unsigned char>(stop)) return true;
    }
    const std::int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0) return false;
    Plat().WaitForInput(left);
    if (!SerialCharWaiting()) {
      const std::int64_t rest = deadline - clock.MonotonicMs();
      if (rest > 0) clock.SleepMs(rest < kIdleStepMs ? rest : kIdleStepMs);
    }
  }
}

}  // namespace

void DoorCls(int& back) {
  DoorSession& d = Session();
  d.CursorRow = 1;
  d.CursorCol = 1;
  back = FoldBackground(back);
  const std::string clear = AnsiColor(15, back) + d.EscChar + "[2J";

  // ESC[2J homes the cursor on ANSI.SYS-type terminals only; xterm-type
  // terminals leave it where it was, so the caller also gets ESC[H.
  if (d.LocalMode == 0) SerialSend(d.AnsiOn == -1 ? clear + d.EscChar + "[H" : std::string("\f"));

  if (d.LocalDisplay == -1) {
    PcScreen& screen = Plat().console().Screen();
    screen.SetCursor(1, 1);
    if (d.AnsiOn == -1) {
      screen.Write(clear + d.CrLf);
    } else {
      screen.ClearWindow();
    }
    DoorStatusLine();
  }
}

void DoorCls() {
  int back = 0;
  DoorCls(back);
}

void DoorClearEol(int row, int col, int back) {
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  DoorSession& d = Session();
  const std::string clear = AnsiColor(15, back) + d.EscChar + "[0K";

  if (d.LocalDisplay == -1) {
    PcScreen& screen = Plat().console().Screen();
    screen.SetCursor(row, col);
    // No line end after it: on the bottom row of the text window it would
    // scroll the sysop's screen away from what the caller sees.
    screen.Write(clear);
  }
  if (d.LocalMode == 0) {
    DoorPrint("", {.fore = 0, .row = row, .col = col});
    SerialSend(clear);
  }
  DoorPrint("", {.fore = 0, .row = d.CursorRow, .col = d.CursorCol});
  Plat().console().Screen().SetCursor(d.CursorRow, d.CursorCol);
}

void DetectAnsi() {
  DoorSession& d = Session();
  if (d.LocalMode == 1) {
    d.AnsiOn = -1;
    return;
  }
  SerialFlushInput();
  SerialSend(" " + d.EscChar + "[6n");
  if (!ReadUntil('[', kAnswerWaitMs)) return;
  d.AnsiOn = -1;
  ReadUntil('R', kAnswerRestMs);
  SerialFlushInput();
}

}  // namespace gatehouse
