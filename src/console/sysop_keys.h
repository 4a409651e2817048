// The sysop's special keys at the local console.
//
// Only keys of the local keyboard reach them; the caller's bytes never do.
// Every key acts at once in the middle of whatever input the caller is at:
//   Up / Down      five minutes more / less for the caller (TimeAdjust)
//   Right / Left   security level one up / down
//   Home           flips between the status bar and the help bar
//   F3, F4, F7     flip PrinterOn, PageBell, CallerAlarm (written back to
//                  the drop file; the door itself acts on none of them) and
//                  show the help bar with their new state
//   F5             the sysop's shell
//   F8             sends the caller back to the board, with the goodbye
//   F9             local display off / on
//   F10            the sysop's chat (nothing while one runs)
//   Escape         ends the chat (nothing outside one)
//   Alt-X, Alt-N   flip the PCBoard sysop flag between " " and "X" / "N"
// Every other key is ignored.
#pragma once

#include <string>

namespace gatehouse {

// What the interrupted input does after a sysop key.
enum class SysopKeyResult {
  kGoOn,      // the input goes on as it was
  kEndInput,  // the input ends at once, without a new line, and says the
              // sysop ended it (Escape in a chat)
  kResumed,   // a chat or the shell ran inside the input and gave it back its
              // screen, cursor and text; its time-out counts anew from now
};

// Acts on `code` (DoorKeyCode of a key of the local keyboard) in the middle
// of an input. F8 does not return (it ends the call: CallEnd kSysopExit).
SysopKeyResult HandleSysopKey(int code);

// The sysop keys as a Linux terminal sends them, for `qlist --help`: one
// line a key, the F-keys with the Escape-and-digit form of terminals that
// lack them.
std::string SysopKeysHelp();

}  // namespace gatehouse
