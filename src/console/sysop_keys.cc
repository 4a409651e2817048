#include "console/sysop_keys.h"

#include <cstdint>
#include <limits>

#include "base/errors.h"
#include "console/chat.h"
#include "console/shell.h"
#include "dropfile/session.h"
#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "screen/status.h"

namespace gatehouse {

namespace {

constexpr int kTimeStepMinutes = 5;
constexpr std::uint8_t kBarAttr = 0x70;   // black on light grey
constexpr std::uint8_t kTextAttr = 0x07;  // light grey on black

constexpr int Extended(std::uint8_t scan_code) { return scan_code * 256; }
constexpr int kEscape = 27;
constexpr std::uint8_t kAltXScan = 45, kAltNScan = 49;

using R = SysopKeyResult;

R GiveTime(int minutes) {
  Session().TimeAdjust -= minutes;
  DoorStatusLine();
  return R::kGoOn;
}

// The level has no bounds of its own; at the ends of its range it stays.
R ChangeLevel(int step) {
  Long& level = Session().SecurityLevel;
  const std::int64_t next = std::int64_t{level} + step;
  if (next >= std::numeric_limits<Long>::min() && next <= std::numeric_limits<Long>::max()) {
    level = static_cast<Long>(next);
  }
  DoorStatusLine();
  return R::kGoOn;
}

// Flips a flag(-1) toggle and shows the help bar with its new state.
R Toggle(int DoorSession::*flag) {
  DoorSession& d = Session();
  d.*flag = d.*flag == -1 ? 0 : -1;
  d.HelpLineShown = 0;
  DoorHelpLine();
  return R::kGoOn;
}

// The PCBoard formats' one-character sysop flag: `mark` or a blank.
R FlipSysopFlag(const char* mark) {
  DoorSession& d = Session();
  if (d.DropFileType == kPcboardSys || d.DropFileType == kUsersSys) {
    d.SysopFlag = d.SysopFlag == mark ? " " : mark;
  }
  if (d.LocalDisplay == -1) DoorStatusLine();
  return R::kGoOn;
}

// Off: the local screen is blanked and left alone, the caller's side goes on.
// On: the bars come back at once; the text window shows what it last held
// until new output arrives.
R FlipLocalDisplay() {
  DoorSession& d = Session();
  PcScreen& screen = Plat().console().Screen();
  screen.SetWindow(1, PcScreen::kRows);
  if (d.LocalDisplay == -1) {
    d.LocalDisplay = 0;
    screen.SetAttr(kTextAttr);
    screen.SetCursor(1, 1);
    screen.ShowCursor(false);
    screen.ClearAll();
    return R::kGoOn;
  }
  d.LocalDisplay = -1;
  for (int row = 24; row <= PcScreen::kRows; ++row) {
    for (int col = 1; col <= PcScreen::kCols; ++col) screen.PutCell(row, col, ' ', kBarAttr);
  }
  screen.SetAttr(kTextAttr);
  screen.SetWindow(1, 23);
  screen.SetCursor(1, 1);
  screen.ShowCursor(true);
  DoorStatusLine();
  return R::kGoOn;
}

R Chat() {
  if (Session().ChatActive != 0) return R::kGoOn;
  DoorChat();
  return R::kResumed;
}

R EndChat() { return Session().ChatActive == 1 ? R::kEndInput : R::kGoOn; }

struct SysopKey {
  int code;
  R (*act)();
};

constexpr SysopKey kSysopKeys[] = {
    {Extended(scan::kUp), [] { return GiveTime(kTimeStepMinutes); }},
    {Extended(scan::kDown), [] { return GiveTime(-kTimeStepMinutes); }},
    {Extended(scan::kRight), [] { return ChangeLevel(1); }},
    {Extended(scan::kLeft), [] { return ChangeLevel(-1); }},
    {Extended(scan::kHome),
     [] {
       DoorHelpLine();
       return R::kGoOn;
     }},
    {Extended(scan::kF3), [] { return Toggle(&DoorSession::PrinterOn); }},
    {Extended(scan::kF4), [] { return Toggle(&DoorSession::PageBell); }},
    {Extended(scan::kF7), [] { return Toggle(&DoorSession::CallerAlarm); }},
    {Extended(scan::kF5),
     [] {
       DoorShell();
       return R::kResumed;
     }},
    {Extended(scan::kF8), []() -> R { throw CallEnd{CallEndReason::kSysopExit}; }},
    {Extended(scan::kF9), FlipLocalDisplay},
    {Extended(scan::kF10), Chat},
    {kEscape, EndChat},
    {Extended(kAltXScan), [] { return FlipSysopFlag("X"); }},
    {Extended(kAltNScan), [] { return FlipSysopFlag("N"); }},
};

}  // namespace

std::string SysopKeysHelp() {
  return R"(Sysop keys, at a LOCAL session's terminal or in qlist --attach:
  Up / Down              five minutes more / less for the caller
  Right / Left           the caller's security level one up / down
  Home                   the status bar or the help bar
  F3  (or Esc 3)         printer toggle      F4 (or Esc 4)  page bell toggle
  F5  (or Esc 5)         the sysop's shell; the caller waits
  F7  (or Esc 7)         caller alarm toggle
  F8  (or Esc 8)         hang up: the caller goes back to the board
  F9  (or Esc 9)         local display off / on
  F10 (or Esc 0)         chat with the caller; Esc ends the chat
  Alt-X, Alt-N (or Esc x, Esc n)
                         PCBoard's sysop flag X / N
  Ctrl-L                 draw the screen again
  Ctrl-]                 detach qlist --attach; the call goes on
F-keys as xterm, rxvt, tmux and the Linux console send them; on a terminal
without them, press Escape and then the digit (Alt with the digit sends the
same on most terminals).
)";
}

SysopKeyResult HandleSysopKey(int code) {
  for (const SysopKey& key : kSysopKeys) {
    if (key.code == code) return key.act();
  }
  return R::kGoOn;
}

}  // namespace gatehouse
