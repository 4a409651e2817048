#include "console/caller_port.h"

#include "base/errors.h"
#include "dropfile/door32_sys.h"
#include "dropfile/session.h"
#include "platform/serial.h"
#include "screen/clreol.h"
#include "screen/delay.h"
#include "screen/display.h"

namespace gatehouse {

namespace {

// The descriptor number of a DOOR32.SYS handle; -2 (no descriptor at all)
// when it cannot be one.
int HandleNumber(Long handle) {
  return handle >= 0 && handle <= 65535 ? static_cast<int>(handle) : -2;
}

bool Door32Telnet() {
  const DoorSession& s = Session();
  return s.DropFileType == kDoor32Sys && s.CommType == kDoor32Telnet;
}

}  // namespace

bool CallerOnDoor32Socket() { return Door32Telnet() && Session().UseFossil != 1; }

void OpenCallerPort() {
  DoorSession& s = Session();
  // DOOR32.SYS type 2: a telnet connection, on the socket line 2 names
  // unless /FD puts the caller on standard input/output.
  const bool telnet = Door32Telnet();
  if (s.UseFossil == 1 || telnet) {
    SerialOpenParams params{.port = s.ComPort, .fossil = true, .telnet = telnet};
    if (CallerOnDoor32Socket()) params.handle = HandleNumber(s.CommHandle);
    s.FossilStatus = SerialOpen(params);
    if (s.FossilStatus != kFossilSignature) {
      DoorCls();
      DoorPrint("Fossil driver not initialized!",
                {.fore = 12, .blink = 1, .row = 10, .col = 1, .newLine = 1, .center = 1});
      Delay(5);
      throw CallEnd{CallEndReason::kDriverNotAnswering};
    }
  } else {
    SerialOpen(SerialOpenParams{.port = s.ComPort, .irq = s.IrqNumber, .fossil = false});
  }
}

}  // namespace gatehouse
