// Output to both sides: the caller through the serial library and the local
// screen through the console device, with the colour-code language.
#pragma once

#include <string>
#include <string_view>

namespace gatehouse {

// The ten numeric arguments of DoorPrint; callers name only those not 0:
//   DoorPrint(text, {.fore = 6, .row = 2, .col = 10, .newLine = 1});
struct PrintArgs {
  int fore = 0;      // foreground colour 0..15 (others print white)
  int back = 0;      // background colour 1..7 (others print black)
  int blink = 0;     // nonzero: the base colour blinks
  int beep = 0;      // nonzero: a bell follows the text to the caller
  int row = 0;       // 0: stay on CursorRow; else move there (held to 1..23)
  int col = 0;       // 0: stay on CursorCol; else move there (held to 1..80)
  int newLine = 0;   // nonzero: DoorNewLine(1) after the text
  int center = 0;    // exactly 1: centre the visible text (overrides col)
  int caseMode = 0;  // 1: upper-case the text in place; -1: lower-case it
  int codes = 0;     // nonzero: interpret the colour-code language
};

// Writes `text` to the caller and the local screen and keeps CursorRow and
// CursorCol. With caseMode 1 or -1 the caller's string is converted in place.
void DoorPrint(std::string& text, const PrintArgs& args = {});
void DoorPrint(std::string_view text, const PrintArgs& args = {});

// `count` new lines on both sides; below 1 nothing happens.
void DoorNewLine(int count = 1);

// Puts the local screen's cursor at (CursorRow, CursorCol). The session's
// cursor is the door's only one: the local screen is shown it here, after
// anything that drew elsewhere, and its own cursor is never read back.
void PlaceLocalCursor();

// The two halves of the ANSI colour sequence for a colour pair: foreSeq is
// ESC + "[b;3x;", backSeq "4xm". With ColorOn 0 always white on black.
void AnsiColorSeq(int fore, int back, std::string& foreSeq, std::string& backSeq);
// Both halves joined.
std::string AnsiColor(int fore, int back);

// Removes every opening colour code (a marker with a "*", "%", "%*" or "*%"
// prefix directly before it, together with the prefix) from `text`,
// scanning from `start` (0-based).
void StripCodePrefixes(std::string& text, std::size_t start);

}  // namespace gatehouse
