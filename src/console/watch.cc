#include "console/watch.h"

#include <string>

#include "door/shutdown.h"
#include "door/startup.h"
#include "dropfile/session.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "screen/clreol.h"
#include "screen/console_services.h"
#include "screen/display.h"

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
  DoorShutdown("Y");
}

[[noreturn]] void EndForExpiredTime() {
  DoorNewLine(1);
  DoorPrint("Sorry, but your time has expired!",
            {.fore = 12, .beep = 1, .newLine = 1, .center = 1});
  DoorShutdown("Y");
}

void ReopenPort() {
  EnableCarrierLossEvent(false);
  SerialClose();
  Delay(2);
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

  Plat().console().Screen().SetCursor(d.CursorRow, d.CursorCol);

  const bool remote = d.LocalMode == 0 || d.BaudRate != "LOCAL";
  if (remote && InReopenWindow(idle)) ReopenPort();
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
  DoorShutdown("N");
}

}  // namespace gatehouse
