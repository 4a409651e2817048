#include "app/qlist.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <system_error>

#include "app/menu.h"
#include "base/errors.h"
#include "base/text.h"
#include "door/error_trap.h"
#include "door/shutdown.h"
#include "door/startup.h"
#include "dropfile/session.h"
#include "screen/clreol.h"
#include "screen/delay.h"
#include "screen/display.h"

namespace qlist {

using gatehouse::DoorPrint;

namespace {

constexpr int kWelcomeSeconds = 7;

// The welcome's wait: seven seconds, or fewer when the test suite asks for
// them through the environment (a board never sets this variable, and
// nothing a caller sends reaches the door's environment). It can only
// shorten the wait.
int WelcomeSeconds() {
  const char* value = std::getenv(kTestWelcomeSecondsVariable);
  if (value == nullptr || value[0] < '0' || value[0] >= '0' + kWelcomeSeconds || value[1] != '\0') {
    return kWelcomeSeconds;
  }
  return value[0] - '0';
}

// The call from start-up to the menu's last round; it ends through
// DoorShutdown, which never returns.
void ServeCall(const gatehouse::DoorArguments& args, const std::vector<std::string>& words) {
  gatehouse::DoorSession& session = gatehouse::Session();
  session.DoorTitle = kDoorTitle;
  session.DoorVersion = kDoorVersion;
  gatehouse::DoorStartup(args, words);
  gatehouse::CloseConfigFile();
  gatehouse::DoorCls();
  const bool ansi_before = session.AnsiOn == -1;
  gatehouse::DetectAnsi();
  // A caller found to have ANSI got the first clear as a form feed, which
  // many ANSI terminals do not take as a clear: the welcome gets a cleared
  // screen of its own.
  if (session.LocalMode != 1 && !ansi_before && session.AnsiOn == -1) gatehouse::DoorCls();
  ShowWelcome();
  for (;;) MenuRound();
}

}  // namespace

void ShowWelcome() {
  const std::string sysop = gatehouse::TrimBlanks(gatehouse::Session().SysopName);
  DoorPrint("      Welcome To Version 3.0 of The Quartermoon BBS Lister",
            {.fore = 6, .row = 2, .col = 5, .newLine = 1});
  DoorPrint("      Running on the Gatehouse door framework",
            {.fore = 6, .row = 3, .col = 5, .newLine = 1});
  DoorPrint("      Your list of boards is kept by " + (sysop.empty() ? "your SysOp" : sysop),
            {.fore = 6, .row = 5, .col = 5, .newLine = 1});
  gatehouse::Delay(WelcomeSeconds());
}

int RunQlist(const std::string& command_tail) {
  const std::vector<std::string> words = gatehouse::SplitCommandTail(command_tail);
  return RunQlist(gatehouse::ParseDoorArguments(words), words);
}

int RunQlist(const gatehouse::DoorArguments& args, const std::vector<std::string>& words) {
  try {
    try {
      gatehouse::RunCall([&] { ServeCall(args, words); });
    } catch (const gatehouse::DoorError& error) {
      gatehouse::DoorErrorTrap(error.code, error.location);
    } catch (const std::bad_alloc&) {
      gatehouse::DoorErrorTrap(gatehouse::err::kOutOfMemory, 0);
    } catch (const std::system_error& error) {
      gatehouse::DoorErrorTrap(error.code().category() == std::generic_category() ||
                                       error.code().category() == std::system_category()
                                   ? gatehouse::ErrorCodeFromErrno(error.code().value())
                                   : gatehouse::err::kDeviceIo,
                               0);
    } catch (const std::out_of_range&) {
      gatehouse::DoorErrorTrap(gatehouse::err::kSubscript, 0);
    } catch (const std::exception&) {
      // Any other failure of the library is a bad argument somewhere.
      gatehouse::DoorErrorTrap(gatehouse::err::kIllegalFunctionCall, 0);
    }
  } catch (const gatehouse::ProgramEnd&) {
  } catch (...) {
    // The error trap failed itself, or something outside the door's errors
    // escaped: the board still gets its exit code 0.
  }
  return 0;
}

}  // namespace qlist
