#include "screen/clreol.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "dropfile/session.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "screen/display.h"
#include "screen/status.h"

namespace gatehouse {

namespace {

// How long the caller's terminal has to answer the cursor-position query,
// and how long the rest of its answer may take once the "[" is in.
constexpr std::int64_t kAnswerWaitMs = 2000;
constexpr std::int64_t kAnswerRestMs = 200;
// How long a telnet client has to answer the offer of character mode.
constexpr std::int64_t kNegotiationWaitMs = 2000;
// The probe: "é" in UTF-8, two bytes that a UTF-8 terminal shows in one
// column and a code page 437 terminal in two.
constexpr std::string_view kProbe = "\xC3\xA9";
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

// Waits for the caller's next bytes until `deadline` on the monotonic clock;
// false once it has passed. A wake-up that brought no byte is followed by a
// pause of kIdleStepMs at most.
bool WaitForCallerUntil(std::int64_t deadline) {
  Clock& clock = Plat().clock();
  const std::int64_t left = deadline - clock.MonotonicMs();
  if (left <= 0) return false;
  Plat().WaitForInput(left);
  if (!SerialCharWaiting()) {
    const std::int64_t rest = deadline - clock.MonotonicMs();
    if (rest > 0) clock.SleepMs(rest < kIdleStepMs ? rest : kIdleStepMs);
  }
  return true;
}

// Reads the caller's bytes until `stop` arrives (true) or `ms` pass (false).
bool ReadUntil(char stop, std::int64_t ms) {
  Clock& clock = Plat().clock();
  const std::int64_t deadline = clock.MonotonicMs() + ms;
  for (;;) {
    while (SerialCharWaiting()) {
      if (SerialReadChar() == static_cast<unsigned char>(stop)) return true;
    }
    if (!WaitForCallerUntil(deadline)) return false;
  }
}

// Waits until the caller's telnet client has answered the offer of
// character mode, or kNegotiationWaitMs. What it types meanwhile is
// discarded, as the ANSI query would discard it.
void WaitForCharacterMode() {
  Clock& clock = Plat().clock();
  const std::int64_t deadline = clock.MonotonicMs() + kNegotiationWaitMs;
  while (SerialNegotiating()) {
    SerialFlushInput();
    const std::int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0) return;
    Plat().WaitForInput(left);
    if (!SerialCharWaiting() && SerialNegotiating()) {
      const std::int64_t rest = deadline - clock.MonotonicMs();
      if (rest > 0) clock.SleepMs(rest < kIdleStepMs ? rest : kIdleStepMs);
    }
  }
}

// The column of a cursor-position answer whose "[" has been read: the
// number after ";" up to "R"; 0 when the answer does not end in time or
// names no column.
int ReadAnswerColumn() {
  Clock& clock = Plat().clock();
  const std::int64_t deadline = clock.MonotonicMs() + kAnswerRestMs;
  std::string answer;
  for (;;) {
    while (SerialCharWaiting()) {
      const char c = static_cast<char>(SerialReadChar());
      if (c == 'R') {
        const std::size_t semi = answer.find(';');
        if (semi == std::string::npos) return 0;
        int col = 0;
        for (std::size_t i = semi + 1; i < answer.size() && col < 1000; ++i) {
          if (answer[i] < '0' || answer[i] > '9') return 0;
          col = col * 10 + (answer[i] - '0');
        }
        return col;
      }
      if (answer.size() < 16) answer.push_back(c);
    }
    if (!WaitForCallerUntil(deadline)) return 0;
  }
}

// Asks whether the terminal, which answered the query with the cursor at
// `column`, takes UTF-8, and blanks the probe's cells again.
void ProbeUtf8(int column) {
  DoorSession& d = Session();
  SerialSend(std::string(kProbe) + d.EscChar + "[6n");
  int after = 0;
  if (ReadUntil('[', kAnswerWaitMs)) after = ReadAnswerColumn();
  // Without a second answer the terminal is taken as the code page 437 one
  // it most likely is, whose cursor the probe moved by its two bytes.
  int width = after > 0 ? after - column : static_cast<int>(kProbe.size());
  if (width < 0 || width > static_cast<int>(kProbe.size())) width = 0;
  if (width > 0) {
    SerialSend(std::string(width, '\b') + std::string(width, ' ') + std::string(width, '\b'));
  }
  if (after > 0 && width == 1) {
    d.Utf8On = 1;
    SerialSetUtf8(true);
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
    PlaceLocalCursor();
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
  PlaceLocalCursor();
}

void DetectAnsi() {
  DoorSession& d = Session();
  if (d.LocalMode == 1) {
    d.AnsiOn = -1;
    return;
  }
  const bool probe = d.CharsetGiven == 0;
  if (d.AnsiOn == -1 && !probe) return;
  WaitForCharacterMode();
  SerialFlushInput();
  SerialSend(" " + d.EscChar + "[6n");
  if (!ReadUntil('[', kAnswerWaitMs)) {
    KeepWindowSize();
    return;
  }
  d.AnsiOn = -1;
  const int column = ReadAnswerColumn();
  if (probe && column > 0) ProbeUtf8(column);
  SerialFlushInput();
  KeepWindowSize();
}

void KeepWindowSize() {
  DoorSession& d = Session();
  int columns = 0;
  int rows = 0;
  if (!SerialWindowSize(columns, rows)) return;
  d.ScreenColumns = columns;
  d.ScreenRows = rows;
}

}  // namespace gatehouse
