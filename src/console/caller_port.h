// Opening the caller's port, at start-up and when the watch re-opens it.
#pragma once

namespace gatehouse {

// Opens the caller's port on ComPort: through the FOSSIL driver when
// UseFossil is 1 (its answer kept in FossilStatus), else the UART directly
// on IrqNumber; the line speed is left as the board set it, flow control
// XON/XOFF and CTS/RTS. A driver that does not answer 6484 shows "Fossil
// driver not initialized!" on both screens, waits 5 seconds and ends the
// call with a goodbye (CallEnd kDriverNotAnswering); a direct port is not
// tested. Does not touch the carrier-loss event.
void OpenCallerPort();

}  // namespace gatehouse
