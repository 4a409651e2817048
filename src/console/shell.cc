#include "console/shell.h"

#include <string>

#include "console/prompts.h"
#include "console/replay.h"
#include "console/watch.h"
#include "dropfile/session.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "screen/clreol.h"
#include "screen/display.h"
#include "screen/screen_copy.h"

namespace gatehouse {

void DoorShell() {
  DoorSession& d = Session();
  ScreenCopy saved;
  SaveScreen(saved);
  const int row = d.CursorRow;
  const int col = d.CursorCol;
  const std::string input = d.InputLine;
  // The closing pause prompt uses the flag of an interrupted pause prompt.
  const int no_final_new_line = d.NoFinalNewLine;

  DoorNewLine(1);
  DoorPrint("Sysop has exited to DOS ...", {.fore = 12, .newLine = 1});
  DoorNewLine(1);

  LocalConsole& console = Plat().console();
  const std::string activity = console.Activity();
  console.SetActivity("waiting: the sysop is in a shell");
  PcScreen& screen = console.Screen();
  screen.SetWindow(1, PcScreen::kRows);
  screen.ClearAll();
  SerialFlush();
  console.RunShell();
  screen.ClearAll();
  console.SetActivity(activity);
  // The time in the shell is not the caller's keyboard inactivity.
  d.LastKeyTime = DoorSecondsNow();

  DoorCls();
  DoorNewLine(2);
  DoorPrint("I'm back. Thanks for waiting!", {.fore = 11, .newLine = 1, .center = 1});
  PressEnter();
  DoorReplayScreen(saved);
  d.CursorRow = row;
  d.CursorCol = col;
  DoorPrint("", {.fore = 15, .row = d.CursorRow, .col = d.CursorCol});
  d.InputLine = input;
  d.NoFinalNewLine = no_final_new_line;
}

}  // namespace gatehouse
