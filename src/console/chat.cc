#include "console/chat.h"

#include <cstdio>
#include <string>

#include "console/input.h"
#include "console/prompts.h"
#include "console/replay.h"
#include "dropfile/session.h"
#include "platform/platform.h"
#include "screen/clreol.h"
#include "screen/display.h"
#include "screen/screen_copy.h"
#include "screen/status.h"

namespace gatehouse {

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr std::uint8_t kTextAttr = 0x07;  // light grey on black

// One chat line from either side: no length limit, no time-out.
const InputArgs kChatLine{.maxLen = 0,
                          .timeout = 0,
                          .echoFore = 10,
                          .echoBack = 0,
                          .autoEnter = 1,
                          .prompt = "",
                          .promptFore = 11,
                          .echo = 1};

int MinuteOfDay() {
  const DateTime now = Plat().clock().Now();
  return now.hour * 60 + now.minute;
}

// The time of day as HH:MM.
std::string ClockText() {
  const DateTime now = Plat().clock().Now();
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 100, now.minute % 100);
  return text;
}

}  // namespace

void DoorChat() {
  DoorSession& d = Session();
  const int display = d.LocalDisplay;
  d.LocalDisplay = -1;
  ScreenCopy saved;
  SaveScreen(saved);
  const int row = d.CursorRow;
  const int col = d.CursorCol;
  const std::string input = d.InputLine;
  // A pause prompt's "no new line" belongs to the prompt, not to the first
  // chat line.
  const int no_final_new_line = d.NoFinalNewLine;
  d.NoFinalNewLine = 0;

  LocalConsole& console = Plat().console();
  const std::string activity = console.Activity();
  console.SetActivity("in a chat with the sysop");

  DoorCls();
  DoorPrint("Sysop CHAT active at " + ClockText(),
            {.fore = 15, .row = d.CursorRow, .col = d.CursorCol, .newLine = 1});
  const int start = MinuteOfDay();
  d.ChatActive = 1;
  d.CursorRow = 3;
  d.CursorCol = 1;
  PcScreen& screen = console.Screen();
  InputEnd line_end;
  do {
    PlaceLocalCursor();
    line_end = DoorInput(kChatLine).end;
  } while (line_end != InputEnd::kEndedBySysop);
  PlaceLocalCursor();

  d.InputLine.clear();
  DoorNewLine(2);
  DoorPrint("Sysop CHAT ended at " + ClockText(),
            {.fore = 15, .row = d.CursorRow, .col = d.CursorCol, .newLine = 1});
  const int end = MinuteOfDay();
  d.TimeAdjust -= end - start + (end < start ? kMinutesPerDay : 0);
  DoorStatusLine();

  d.ChatActive = 0;
  console.SetActivity(activity);
  d.LocalDisplay = display;
  if (display == 0) {
    screen.SetAttr(kTextAttr);
    screen.SetWindow(1, PcScreen::kRows);
    screen.ClearAll();
  }
  PressEnter();
  DoorReplayScreen(saved);
  d.CursorRow = row;
  d.CursorCol = col;
  DoorPrint("", {.fore = 15, .row = d.CursorRow, .col = d.CursorCol});
  d.InputLine = input;
  d.NoFinalNewLine = no_final_new_line;
}

}  // namespace gatehouse
