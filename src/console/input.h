// Line input from both keyboards at once.
#pragma once

#include <string>

namespace gatehouse {

struct InputArgs {
  int maxLen = 0;    // 0 or less: no limit
  long timeout = 0;  // seconds; 0: none. Past it InputLine is "-1"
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

// Reads one key or one line from the caller and the local keyboard; the
// result is left in InputLine. While it waits it runs the time, inactivity
// and carrier watch, refreshes the status bar every full and half minute and
// hands local keys to the sysop keys. Waits in poll(), never spins.
void DoorInput(const InputArgs& args);

// The key code of a key text (one byte: its value; "\0" + scan: scan * 256),
// also stored in LastKeyCode.
int DoorKeyCode(const std::string& key);

}  // namespace gatehouse
