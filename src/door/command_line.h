// The door's command line: the words a board (or the sysop) puts after the
// program's name.
//
//   qlist CONFIG /FD          the caller on standard input/output
//   qlist CONFIG /4           the caller on the serial port of the drop file
//   qlist CONFIG /4 %IRQ%     the port's interrupt from the environment
//   qlist CONFIG /4 /CONSOLE  the same, the door's terminal the sysop's
//   qlist LOCAL               the sysop at the console
//   qlist --check CONFIG ...  what a call with these words would find
//   qlist --who               the running calls
//   qlist --attach [NODE]     the sysop's console of a running call
//   qlist --help, --version
//
// Words are matched without regard to case and only whole: a path that
// contains "local" or "/fd" is still a path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gatehouse {

// What the program is asked to do.
enum class DoorAction { kCall, kHelp, kVersion, kCheck, kWho, kAttach };

struct DoorArguments {
  DoorAction action = DoorAction::kCall;
  // The configuration file's path as given (case kept); "" when none. With
  // --attach, the call to attach to.
  std::string config_path;
  bool local = false;   // LOCAL: a session at the console alone
  bool fossil = false;  // /FD: the caller on standard input/output
  bool utf8 = false;    // /UTF8: the caller's terminal takes UTF-8
  bool cp437 = false;   // /CP437: the caller's terminal takes code page 437
  // /CONSOLE: the door's own terminal is the sysop's in a call on a port.
  bool console = false;
  // The port's interrupt: "/" and digits, or the variable IRQ with %IRQ%
  // beside a "/" or "*" word. 0: the port's standard one.
  int irq = 0;
  // Words the door does not know; a call goes on without them.
  std::vector<std::string> unknown;
};

// Reads the words. The configuration path is the first word that is none of
// the door's own words.
DoorArguments ParseDoorArguments(const std::vector<std::string>& words);

// The words of a command tail split at blanks (for a tail given as one text).
std::vector<std::string> SplitCommandTail(std::string_view tail);

// The usage text of --help.
std::string DoorUsage();

}  // namespace gatehouse
