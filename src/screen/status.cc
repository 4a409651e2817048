#include "screen/status.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/text.h"
#include "dropfile/session.h"
#include "platform/platform.h"
#include "screen/display.h"

namespace gatehouse {

namespace {

constexpr std::uint8_t kBarAttr = 0x70;   // black on light grey
constexpr std::uint8_t kNodeAttr = 0x4E;  // yellow on red
constexpr std::uint8_t kFlagAttr = 0xF0;  // blinking black on light grey
constexpr std::uint8_t kTextAttr = 0x0F;  // white on black

constexpr char kUp = 24, kDown = 25, kRight = 26, kLeft = 27;

// Writes `text` from (row, col) with BIOS cell writes; returns the column
// after it. Cells past column 80 are dropped.
int Put(int row, int col, std::string_view text, std::uint8_t attr = kBarAttr) {
  PcScreen& screen = Plat().console().Screen();
  for (char c : text) screen.PutCell(row, col++, static_cast<std::uint8_t>(c), attr);
  return col;
}

// A number right-aligned in a field of `width` digit positions; one that does
// not fit is shown whole behind a "%".
std::string Field(long value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

// Minutes right-aligned to end at column 73: "###" from column 71, "####"
// from column 70 for 1000 and above.
void PutMinutes(int row, int minutes) {
  if (minutes < 1000) {
    Put(row, 71, Field(minutes, 3));
  } else {
    Put(row, 70, Field(minutes, 4));
  }
}

std::string WithThousands(long value) {
  std::string digits = std::to_string(value);
  return digits.substr(0, digits.size() - 3) + "," + digits.substr(digits.size() - 3);
}

// Times On: digit patterns by size; below 10 the plain signed form, a space
// or the sign before it and a space after it.
std::string TimesOnText(long n) {
  if (n >= 100000) return "%" + WithThousands(n);
  if (n >= 1000) return WithThousands(n);
  if (n >= 10) return std::to_string(n);
  return (n < 0 ? "" : " ") + std::to_string(n) + " ";
}

void BeginBars() {
  PcScreen& screen = Plat().console().Screen();
  screen.SetWindow(1, 25);
  screen.ShowCursor(false);
  const std::string blanks(PcScreen::kCols, ' ');
  Put(24, 1, blanks);
  Put(25, 1, blanks);
}

void EndBars() {
  PcScreen& screen = Plat().console().Screen();
  screen.SetWindow(1, 23);
  screen.SetAttr(kTextAttr);
  PlaceLocalCursor();
  screen.ShowCursor(true);
}

// The node number in yellow on red at column 1, padded to two columns;
// returns the column after it.
int PutNode() {
  const int node = Session().NodeNumber;
  return Put(24, 1, std::to_string(node) + (node < 10 ? " " : ""), kNodeAttr);
}

void ComputeTimeAt(const DateTime& now) {
  DoorSession& d = Session();
  d.NowMinute = now.hour * 60 + now.minute;
  if (d.NowMinute < d.DoorStartMinute) d.NowMinute += 1440;
  d.DoorMinutes = d.NowMinute - d.DoorStartMinute;
  d.MinutesUsed = d.NowMinute - d.LogonMinute;
  if (d.MinutesUsed < 0) d.MinutesUsed += 1440;
  d.TimeLeft = d.StartTimeLeft - d.TimeAdjust - d.DoorMinutes;
  if (d.TimeLeft < 1) d.TimeLeft = 0;
}

void DrawStatusBar(const DateTime& now) {
  const DoorSession& d = Session();
  BeginBars();
  Plat().console().Screen().SetOneLineBars(PcScreen::OneLineBars::kJoined);

  int col = PutNode();
  std::string who = "(" + d.BaudRate;
  if (d.LocalMode == 0 && d.ErrorCorrected != 0) who += "E";
  who += ") " + d.UserName;
  col = Put(24, col, who);

  // A title too long to centre gets a column below 1 here, and so always
  // follows the user name.
  const std::string title = d.DoorTitle + d.DoorVersion;
  int titleCol = (79 - static_cast<int>(title.size())) / 2;
  if (col > titleCol) titleCol = col + 2;
  Put(24, titleCol, title);

  PutMinutes(24, d.MinutesUsed);
  if (d.DropFileType == kPcboardSys || d.DropFileType == kUsersSys) {
    Put(24, 74, d.SysopFlag, kFlagAttr);
  }
  Put(24, 75, d.LogonTime);

  Put(25, 1, d.AnsiOn == -1 ? "G" : "A");
  Put(25, 3, "(" + d.LastCallDate + ")  ");
  Put(25, 15, "Sec(0)=" + std::to_string(d.SecurityLevel));
  Put(25, 27,
      "Times On=" + TimesOnText(d.TimesOn) + "  Up:Dn=" + std::to_string(d.Uploads) + ":" +
          std::to_string(d.Downloads));
  Put(25, 60, "HOME=Help");
  PutMinutes(25, d.TimeLeft);
  Put(25, 75, TwoDigits(now.hour) + ":" + TwoDigits(now.minute));

  EndBars();
}

void DrawHelpBar() {
  const DoorSession& d = Session();
  BeginBars();
  Plat().console().Screen().SetOneLineBars(PcScreen::OneLineBars::kSecondRow);

  // The keys as a Linux terminal has them: without F-keys, Escape and a
  // digit; Ctrl-] leaves an attached console.
  std::string keys;
  if (d.DropFileType == kPcboardSys || d.DropFileType == kUsersSys) {
    keys = std::string("ALT-N=NEXT  ALT-X=DOS  ") + kUp + kDown + "=Time+-  " + kRight + kLeft +
           "=Level+-  Esc 1..0=F1..F10  Ctrl-]=Detach";
  } else {
    keys = std::string(" ") + kUp + "=Time+  " + kDown + "=Time-  " + kRight + "=Level+  " + kLeft +
           "=Level-   Esc 1..0=F1..F10   Ctrl-]=Detach";
  }
  Put(24, PutNode(), keys);

  Put(25, 1, "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
  Put(25, 12, d.PrinterOn == -1 ? "Y" : "N");
  Put(25, 24, d.PageBell == -1 ? "Y" : "N");
  Put(25, 47, d.CallerAlarm == -1 ? "Y" : "N");

  EndBars();
}

}  // namespace

void ComputeTime() { ComputeTimeAt(Plat().clock().Now()); }

void DoorStatusLine() {
  const DateTime now = Plat().clock().Now();
  ComputeTimeAt(now);
  DoorSession& d = Session();
  Plat().console().Describe(d.NodeNumber, d.UserName, d.TimeLeft);
  if (d.LocalDisplay == -1) {
    DrawStatusBar(now);
    d.HelpLineShown = 0;
  }
}

void DoorHelpLine() {
  DoorSession& d = Session();
  if (d.HelpLineShown == 0) {
    d.HelpLineShown = 1;
    if (d.LocalDisplay == -1) DrawHelpBar();
  } else {
    d.HelpLineShown = 0;
    if (d.LocalDisplay == -1) DoorStatusLine();
  }
}

}  // namespace gatehouse
