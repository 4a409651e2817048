#include "console/prompts.h"

#include <string>

#include "console/input.h"
#include "dropfile/session.h"
#include "screen/clreol.h"
#include "screen/display.h"

namespace gatehouse {

namespace {

constexpr int kPromptRow = 23;

// One key from either side, not echoed, with no new line after it.
std::string ReadOneKey() {
  Session().NoFinalNewLine = 1;
  return DoorInput({.maxLen = 1,
                    .timeout = 0,
                    .echoFore = 10,
                    .echoBack = 0,
                    .autoEnter = 1,
                    .prompt = "",
                    .promptFore = 11,
                    .echo = 0})
      .text;
}

// The cursor bookkeeping an ANSI prompt on row 23 puts back afterwards.
struct SavedCursor {
  int row = Session().CursorRow;
  int col = Session().CursorCol;
};

// Wipes the prompt and returns the bookkeeping to where the text stood; the
// next DoorPrint positions from there.
void EndAnsiPrompt(const SavedCursor& saved) {
  DoorClearEol(kPromptRow, 1, 0);
  Session().CursorRow = saved.row;
  Session().CursorCol = saved.col;
}

}  // namespace

void PressEnter() {
  DoorSession& s = Session();
  if (s.CursorRow == kPromptRow) DoorNewLine(1);
  SavedCursor saved;
  if (s.AnsiOn == -1) {
    DoorClearEol(kPromptRow, 1, 0);
    DoorPrint(" Press (%}ENTER}) to Continue ",
              {.fore = 12, .row = kPromptRow, .col = 1, .center = 1, .codes = 1});
  } else {
    if (s.CursorRow < kPromptRow) DoorNewLine(1);
    DoorPrint(std::string(27, ' ') + " Press (ENTER) to Continue ", {.fore = 15});
  }
  ReadOneKey();
  if (s.AnsiOn == -1) EndAnsiPrompt(saved);
}

bool PressEnterOrExit() {
  DoorSession& s = Session();
  if (s.CursorRow == kPromptRow) {
    DoorNewLine(1);
  } else if (s.AnsiOn == -1) {
    DoorClearEol(kPromptRow, 1, 0);
  }
  SavedCursor saved;
  if (s.AnsiOn == -1) {
    DoorPrint(" Press (%}ENTER}) to Continue or (%}E}) to Exit ",
              {.fore = 12, .row = kPromptRow, .col = 1, .center = 1, .codes = 1});
  } else {
    if (s.CursorRow < kPromptRow) DoorNewLine(1);
    DoorPrint(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit",
              {.fore = 15, .newLine = 1});
  }
  const std::string key = ReadOneKey();
  if (s.AnsiOn == -1) EndAnsiPrompt(saved);
  return key == "E" || key == "e";
}

}  // namespace gatehouse
