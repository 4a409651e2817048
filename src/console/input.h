// Line input from both keyboards at once.
#pragma once

#include <string>

namespace gatehouse {

struct InputArgs {
  int maxLen = 0;    // 0 or less: no limit
  long timeout = 0;  // seconds; 0: none
  int echoFore = 0;
  int echoBack = 0;
  int autoEnter = 0;     // 1: end at maxLen; 0: refuse with a bell; other: no limit
  std::string prompt{};  // shown once before input, colour codes on
  int promptFore = 0;
  int promptBack = 0;
  int promptRow = 0;
  int promptCol = 0;
  int echo = 0;  // exactly 1: echo accepted characters on both sides
};

// How an input ended.
enum class InputEnd {
  kEntered,       // Enter, or an autoEnter input full
  kTimedOut,      // its time-out ran out first
  kEndedBySysop,  // the sysop's Escape ended a chat line
};

// What an input returns. `text` is what InputLine holds after it as well:
// the line typed, "-1" after a time-out, Escape after the sysop's end of a
// chat line. Only `end` tells a time-out from a "-1" typed in time.
struct InputResult {
  std::string text;
  InputEnd end = InputEnd::kEntered;
};

// Reads one key or one line from the caller and the local keyboard. While it
// waits it runs the time, inactivity and carrier watch, refreshes the status
// bar every full and half minute and hands local keys to the sysop keys.
// Waits in poll(), never spins.
InputResult DoorInput(const InputArgs& args);

// The key code of a key text (one byte: its value; "\0" + scan: scan * 256),
// also stored in LastKeyCode.
int DoorKeyCode(const std::string& key);

}  // namespace gatehouse
