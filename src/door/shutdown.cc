#include "door/shutdown.h"

#include <algorithm>
#include <cstdint>

#include "base/errors.h"
#include "door/startup.h"
#include "door/sysop_log.h"
#include "dropfile/putsys.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "screen/big_text.h"
#include "screen/delay.h"
#include "screen/display.h"
#include "screen/status.h"

namespace gatehouse {

namespace {

// Blanks that centre a goodbye line for a caller without ANSI, measured on
// its upper-case twin: (80 - L) / 2 with L capped at 78, a half going to the
// even neighbour.
int GoodbyePad(std::size_t twin_length) {
  const int rest = 80 - static_cast<int>(std::min<std::size_t>(twin_length, 78));
  const int half = rest / 2;
  return rest % 2 == 0 || half % 2 == 0 ? half : half + 1;
}

void GoodbyeLine(const std::string& text, std::size_t twin_length, int fore, int newLine) {
  if (Session().AnsiOn == -1) {
    DoorPrint(text, {.fore = fore, .newLine = newLine, .center = 1, .codes = 1});
  } else {
    DoorPrint(std::string(static_cast<std::size_t>(GoodbyePad(twin_length)), ' ') + text,
              {.fore = fore, .newLine = newLine, .codes = 1});
  }
}

void SayGoodbye() {
  const DoorSession& s = Session();
  const std::string board = TrimBlanks(s.BbsSoftware);
  const std::string first_twin = "Thank YOU FOR USING " + s.DoorTitle;
  const std::string second_twin = "PLEASE WAIT WHILE " + board + " RELOADS.";
  DoorNewLine(1);
  GoodbyeLine("Thank you for using ^" + s.DoorTitle + "^", first_twin.size(), 14, 1);
  DoorNewLine(1);
  GoodbyeLine("Please wait while |" + board + "| reloads.", second_twin.size(), 11, 0);
  DoorPrint(" ", {.fore = 15, .newLine = 1});
}

void WriteErrorBanner() {
  ErrorBanner();
  Plat().console().Screen().Write("Error writing System File!!");
  Delay(4);
}

}  // namespace

void DoorShutdown(std::string goodbye) {
  CloseConfigFile();
  DoorSession& s = Session();
  if (s.LocalCommand == 1) {
    SysopLog("", "local session ended");
    Plat().console().Screen().Write("\r\nReturning you to DOS\r\n");
  } else {
    if (UpperCase(goodbye) == "Y") {
      try {
        SayGoodbye();
      } catch (const CallEnd&) {
        // The carrier was lost while the goodbye went out: the rest of it is
        // dropped and the drop file goes back all the same.
      }
    }
    // From here on nothing may start a second shutdown: the drop file is
    // written once.
    EnableCarrierLossEvent(false);
    ComputeTime();
    SysopLog("", EndOfCallText("call ended"));
    if (!WriteDropFile(s.DropFileType)) WriteErrorBanner();
  }
  EnableCarrierLossEvent(false);
  // The caller stays connected and goes back to the board.
  if (s.LocalMode == 0 && Plat().transport().IsOpen()) SerialClose();
  throw ProgramEnd{};
}

void RunCall(const std::function<void()>& call) {
  try {
    call();
  } catch (const CallEnd& end) {
    DoorShutdown(end.Goodbye() ? "Y" : "N");
  }
}

}  // namespace gatehouse
