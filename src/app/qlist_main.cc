// qlist: the Quartermoon BBS List Manager, started by a board for a caller.
//
//   qlist CONFIG /FD        the caller on standard input/output
//   qlist CONFIG /4         the caller on the serial port of the drop file, or
//                           on the telnet socket a DOOR32.SYS names
//   qlist CONFIG /4 /CONSOLE  the same, the door's terminal the sysop's
//   qlist LOCAL             the sysop at the console
//   qlist --check CONFIG    what a call would find, for the sysop
//   qlist --who             the running calls
//   qlist --attach [N]      the sysop's console of the call on node N
//   qlist --help, --version
//
// Every way out of a call returns 0 to the board.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/qlist.h"
#include "app/setup_check.h"
#include "console/sysop_keys.h"
#include "door/command_line.h"
#include "platform/console_client.h"
#include "platform/console_protocol.h"
#include "platform/real_platform.h"
#include "platform/signals.h"

namespace {

// The sysop's screen and keys are the door's own terminal only in a LOCAL
// session, or on a direct port when the sysop asked for it with /CONSOLE and
// standard input is a terminal. Any other call runs the console headless:
// the door's terminal may be the caller's own line (a board that runs the
// door on the caller's terminal), and the caller's keys must never become the
// sysop's. With /FD standard input/output are the caller's.
bool ConsoleOnTerminal(const gatehouse::DoorArguments& args) {
  if (args.fossil) return false;
  return args.local || (args.console && ::isatty(0) == 1);
}

// A word that looks like an option of ours but is none: a mistyped --check.
const std::string* UnknownOption(const gatehouse::DoorArguments& args) {
  for (const std::string& word : args.unknown) {
    if (word.starts_with("--")) return &word;
  }
  if (args.config_path.starts_with("--")) return &args.config_path;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : argc), argv + argc);
  const gatehouse::DoorArguments args = gatehouse::ParseDoorArguments(words);
  switch (args.action) {
    case gatehouse::DoorAction::kHelp:
      std::fputs(gatehouse::DoorUsage().c_str(), stdout);
      std::fputs(("\n" + gatehouse::SysopKeysHelp()).c_str(), stdout);
      return 0;
    case gatehouse::DoorAction::kVersion:
      std::printf("qlist (%s) %s\n", qlist::kDoorTitle, qlist::kDoorVersion);
      return 0;
    case gatehouse::DoorAction::kCheck:
      if (args.config_path.empty() || args.local || UnknownOption(args) != nullptr) {
        std::fputs(
            "qlist --check: name the configuration file, as the board does: "
            "qlist --check CONFIG /FD\n",
            stderr);
        return 2;
      }
      {
        // A platform with no terminal and no caller: the check only reads.
        gatehouse::RealPlatform platform({.console_on_terminal = false, .console_run_dir = ""});
        gatehouse::SetPlatform(&platform);
        const int result = qlist::CheckSetup(args, stdout);
        gatehouse::SetPlatform(nullptr);
        return result;
      }
    case gatehouse::DoorAction::kWho:
    case gatehouse::DoorAction::kAttach:
      if (!args.unknown.empty() ||
          (args.action == gatehouse::DoorAction::kWho && !args.config_path.empty())) {
        std::fputs("qlist: --who takes no other word, --attach at most a node\n", stderr);
        return 2;
      }
      return args.action == gatehouse::DoorAction::kWho
                 ? gatehouse::ListCalls()
                 : gatehouse::AttachConsole(args.config_path);
    case gatehouse::DoorAction::kCall: break;
  }
  if (const std::string* option = UnknownOption(args)) {
    std::fprintf(stderr, "qlist: unknown option %s (see qlist --help)\n", option->c_str());
    return 2;
  }
  try {
    gatehouse::InstallSignalHandlers();
    gatehouse::RealPlatform platform({.console_on_terminal = ConsoleOnTerminal(args),
                                      .console_run_dir = gatehouse::console_link::RunDir()});
    gatehouse::SetPlatform(&platform);
    qlist::RunQlist(args, words);
    gatehouse::SetPlatform(nullptr);
  } catch (...) {
  }
  return 0;
}
