// The serial library of the door: the operations the framework calls on the
// caller's connection, over the platform's transport, and the carrier-loss
// event.
//
// The event is raised when SerialSend cannot send for lack of carrier or
// SerialCharWaiting finds carrier gone, while it is enabled; its handler runs
// right after the operation that found it (the next safe point) and, as the
// door's handler ends the program, nothing resumes after it. The event is
// disabled when it is taken, so a handler that itself sends cannot raise it
// again.
#pragma once

#include <string_view>

#include "platform/transport.h"

namespace gatehouse {

int SerialOpen(const SerialOpenParams& params);
void SerialClose();
// The bytes go out in order; the transport may gather them until the door
// waits or SerialFlush.
void SerialSend(std::string_view bytes);
// Sends what was gathered, before the door does something that takes a
// while without waiting for the caller (a child program). A caller found
// gone here is noticed at the next send or carrier check, so what was begun
// (the list's sort after an append) still runs.
void SerialFlush();
// Raises the event when the caller is found gone; nothing while the port is
// closed (a LOCAL session).
void SerialWatchCarrier();
// One byte from the caller, 0 when nothing is waiting. Never waits.
int SerialReadChar();
bool SerialCharWaiting();
bool SerialCarrierLost();
void SerialFlushInput();
// The caller's terminal takes UTF-8 (true) or code page 437 (false); the
// door's bytes stay code page 437 either way (Transport::SetUtf8).
void SerialSetUtf8(bool on);
// True while a telnet client has not answered the offer of character mode.
bool SerialNegotiating();
// The caller's window size as its telnet client reported it; false when
// none was.
bool SerialWindowSize(int& columns, int& rows);

using CarrierLossHandler = void (*)();
void SetCarrierLossHandler(CarrierLossHandler handler);
void EnableCarrierLossEvent(bool enabled);
bool CarrierLossEventEnabled();

}  // namespace gatehouse
