#include "console/watch.h"

#include <algorithm>
#include <string>

#include "base/errors.h"
#include "console/caller_port.h"
#include "dropfile/session.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "platform/signals.h"
#include "screen/clreol.h"
#include "screen/delay.h"
#include "screen/display.h"
#include "screen/status.h"

namespace gatehouse {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr int kDefaultKeyTimeout = 300;
constexpr int kMinimumMinutesLeft = 2;

// Idle spells (inclusive, in seconds) in which the port is closed and opened
// again, so that a driver or line that wedged during a long pause recovers.
struct IdleWindow {
  std::int32_t from, to;
};
constexpr IdleWindow kReopenWindows[] = {{50, 55}, {110, 115}};

// Re-opens within one idle spell are this far apart.
constexpr std::int64_t kReopenSpacingMs = 2000;

bool InReopenWindow(std::int32_t idle) {
  for (const IdleWindow& w : kReopenWindows) {
    if (idle >= w.from && idle <= w.to) return true;
  }
  return false;
}

// "Keyboard timeout after 5.0 minutes . . ." for a limit of 300 seconds.
std::string InactivityMessage(int limit_seconds) {
  return "Keyboard timeout after " + std::to_string(limit_seconds / 60) + "." +
         std::to_string(limit_seconds % 60 * 100 / 60) + " minutes . . .";
}

[[noreturn]] void EndForInactivity() {
  DoorNewLine(2);
  DoorPrint(InactivityMessage(Session().KeyTimeout),
            {.fore = 12, .beep = 1, .newLine = 1, .center = 1});
  Delay(3);
  throw CallEnd{CallEndReason::kKeyboardInactivity};
}

[[noreturn]] void EndForExpiredTime() {
  DoorNewLine(1);
  DoorPrint("Sorry, but your time has expired!",
            {.fore = 12, .beep = 1, .newLine = 1, .center = 1});
  throw CallEnd{CallEndReason::kTimeExpired};
}

bool ReopenDue() {
  const std::int64_t last = Session().LastReopenMs;
  return last < 0 || Plat().clock().MonotonicMs() - last >= kReopenSpacingMs;
}

// Nothing the caller sent is lost while the port is closed: the transport
// keeps it for the next open.
void ReopenPort() {
  Session().LastReopenMs = Plat().clock().MonotonicMs();
  EnableCarrierLossEvent(false);
  SerialClose();
  OpenCallerPort();
  if (SerialCarrierLost()) DoorCarrierLost();
  EnableCarrierLossEvent(true);
  Session().LocalMode = 0;
}

}  // namespace

std::int32_t DoorSecondsNow() { return SecondsOfDay(Plat().clock().Now()); }

std::int32_t SecondsSince(std::int32_t then) {
  const std::int32_t elapsed = DoorSecondsNow() - then;
  return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

void DoorTimeWatch() {
  DoorSession& d = Session();
  if (d.LastKeyTime < 1) d.LastKeyTime = DoorSecondsNow();
  const std::int32_t idle = SecondsSince(d.LastKeyTime);
  if (d.KeyTimeout < 60) d.KeyTimeout = kDefaultKeyTimeout;

  if (idle > d.KeyTimeout) EndForInactivity();
  if (d.TimeLeft < kMinimumMinutesLeft) EndForExpiredTime();

  PlaceLocalCursor();

  const bool remote = d.LocalMode == 0 || d.BaudRate != "LOCAL";
  if (remote && InReopenWindow(idle) && ReopenDue()) ReopenPort();
}

std::int64_t MsUntilSecondsAhead(std::int64_t seconds) {
  const std::int64_t to_next_second = 1000 - Plat().clock().Now().millisecond;
  return (std::max<std::int64_t>(seconds, 1) - 1) * 1000 + to_next_second;
}

std::int64_t DoorWatchWaitMs() {
  const DoorSession& d = Session();
  const Clock& clock = Plat().clock();
  if (d.TimeLeft < kMinimumMinutesLeft) return MsUntilSecondsAhead(1);
  const std::int32_t idle = SecondsSince(static_cast<std::int32_t>(d.LastKeyTime));
  const int limit = d.KeyTimeout < 60 ? kDefaultKeyTimeout : d.KeyTimeout;
  // The first second at which the idle time is past the limit.
  std::int32_t ahead = limit + 1 - idle;
  const bool remote = d.LocalMode == 0 || d.BaudRate != "LOCAL";
  std::int64_t in_spell = -1;
  if (remote) {
    for (const IdleWindow& w : kReopenWindows) {
      if (idle < w.from) ahead = std::min(ahead, w.from - idle);
    }
    if (InReopenWindow(idle)) {
      in_spell = d.LastReopenMs < 0 ? 0 : d.LastReopenMs + kReopenSpacingMs - clock.MonotonicMs();
    }
  }
  std::int64_t ms = MsUntilSecondsAhead(ahead);
  if (in_spell >= 0 && in_spell < ms) ms = in_spell;
  return std::max<std::int64_t>(ms, 1);
}

void DoorWatchPass() {
  ComputeTime();
  DoorTimeWatch();
  // A moment's wait on the line is the platform's own look at it: a caller
  // who closed it meanwhile is found gone below. It also presents the local
  // screen and sends the caller's gathered output.
  Plat().WaitForHangup(1);
  const DoorSession& d = Session();
  if (d.LocalMode == 1 ? HangupSignalled() : SerialCarrierLost()) DoorCarrierLost();
}

void DoorCarrierLost() {
  // The carrier is gone for good: what is sent from here on may fail, and
  // must not raise the event again.
  EnableCarrierLossEvent(false);
  DoorSession& d = Session();
  if (d.LocalDisplay == -1) {
    DoorCls();
    LocalConsole& console = Plat().console();
    PcScreen& screen = console.Screen();
    screen.SetCursor(10, 20);
    screen.SetAttr(0x0C);
    screen.Write("Carrier lost ...");
    screen.SetAttr(0x0B);
    screen.Write(" Loading " + d.BbsSoftware);
    screen.NewLine();
    screen.SetAttr(0x0F);
    console.Present();
  }
  throw CallEnd{CallEndReason::kCarrierLost};
}

}  // namespace gatehouse
