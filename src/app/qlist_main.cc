// qlist: the Quartermoon BBS List Manager, started by a board for a caller.
//
//   qlist CONFIG /FD    the caller on standard input/output
//   qlist CONFIG /4     the caller on the serial port of the drop file, or
//                       on the telnet socket a DOOR32.SYS names
//   qlist CONFIG /4 /CONSOLE   the same, the door's terminal the sysop's
//   qlist LOCAL         the sysop at the console
//   qlist --who         the running calls
//   qlist --attach [N]  the sysop's console of the call on node N
//
// Every way out returns 0 to the board.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/qlist.h"
#include "base/text.h"
#include "console/sysop_keys.h"
#include "platform/console_client.h"
#include "platform/console_protocol.h"
#include "platform/real_platform.h"
#include "platform/signals.h"

namespace {

// The word that puts the sysop's console on the door's own terminal in a
// call on a direct port.
constexpr const char* kConsoleWord = "/CONSOLE";

bool IsConsoleWord(const char* word) { return gatehouse::UpperCase(word) == kConsoleWord; }

// The words after the program's name, joined by blanks, without the console
// word: it is the door's own, and would read as an interrupt number after
// the first "/".
std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (IsConsoleWord(argv[i])) continue;
    if (!tail.empty()) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

// The sysop's screen and keys are the door's own terminal only in a LOCAL
// session, or on a direct port when the sysop asked for it with /CONSOLE.
// Any other call runs the console headless: the door's terminal may be the
// caller's own line (a board that runs the door on the caller's terminal),
// and the caller's keys must never become the sysop's. With /FD standard
// input/output are the caller's, even when "LOCAL" turns up elsewhere in the
// tail (a folder named local in the configuration's path).
bool ConsoleOnTerminal(int argc, char** argv) {
  bool console_word = false;
  for (int i = 1; i < argc; ++i) console_word = console_word || IsConsoleWord(argv[i]);
  const std::string upper = gatehouse::UpperCase(CommandTail(argc, argv));
  if (upper.find("/FD") != std::string::npos) return false;
  return upper.find("LOCAL") != std::string::npos || (console_word && ::isatty(0) == 1);
}

constexpr const char* kUsage =
    R"(Usage: qlist CONFIG /FD          a call: the caller on standard input/output
       qlist CONFIG /PORT        a call: the caller on the drop file's serial port
       qlist CONFIG /PORT /CONSOLE   the same, this terminal the sysop's console
       qlist LOCAL               a session at the console, no caller
       qlist --who               the running calls: node, caller, minutes left,
                                 where in the door, the console's socket
       qlist --attach [NODE]     the sysop's console of the call on NODE (of the
                                 only call when left out), live; Ctrl-] detaches
       qlist --help

)";

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" && argc == 2) {
    std::fputs(kUsage, stdout);
    std::fputs(gatehouse::SysopKeysHelp().c_str(), stdout);
    return 0;
  }
  if (first == "--who" && argc == 2) return gatehouse::ListCalls();
  if (first == "--attach" && argc <= 3) return gatehouse::AttachConsole(argc == 3 ? argv[2] : "");
  try {
    const std::string tail = CommandTail(argc, argv);
    gatehouse::InstallSignalHandlers();
    gatehouse::RealPlatform platform({.console_on_terminal = ConsoleOnTerminal(argc, argv),
                                      .console_run_dir = gatehouse::console_link::RunDir()});
    gatehouse::SetPlatform(&platform);
    qlist::RunQlist(tail);
    gatehouse::SetPlatform(nullptr);
  } catch (...) {
  }
  return 0;
}
