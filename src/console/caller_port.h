// Opening the caller's port, at start-up and when the watch re-opens it.
#pragma once

namespace gatehouse {

// Opens the caller's port on ComPort: through the FOSSIL driver when
// UseFossil is 1 (its answer kept in FossilStatus), on the telnet socket a
// DOOR32.SYS of comm type 2 names (answered like a driver: a handle that is
// no socket the door holds is a driver that does not answer; with /FD the
// caller is on standard input/output, a telnet one), else the UART directly
// on IrqNumber; the line speed is left as the board set it, flow control
// XON/XOFF and CTS/RTS. A driver that does not answer 6484 shows "Fossil
// driver not initialized!" on both screens, waits 5 seconds and ends the
// call with a goodbye (CallEnd kDriverNotAnswering); a direct port is not
// tested. Does not touch the carrier-loss event.
void OpenCallerPort();

// True when the caller is on the socket a DOOR32.SYS names (comm type 2,
// no /FD).
bool CallerOnDoor32Socket();

}  // namespace gatehouse
