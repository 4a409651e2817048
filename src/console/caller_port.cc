#include "console/caller_port.h"

#include "base/errors.h"
#include "dropfile/session.h"
#include "platform/serial.h"
#include "screen/clreol.h"
#include "screen/console_services.h"
#include "screen/display.h"

namespace gatehouse {

void OpenCallerPort() {
  DoorSession& s = Session();
  if (s.UseFossil == 1) {
    s.FossilStatus = SerialOpen(SerialOpenParams{.port = s.ComPort, .fossil = true});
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
