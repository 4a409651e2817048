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
void SerialSend(std::string_view bytes);
// One byte from the caller, 0 when nothing is waiting. Never waits.
int SerialReadChar();
bool SerialCharWaiting();
bool SerialCarrierLost();
void SerialFlushInput();

using CarrierLossHandler = void (*)();
void SetCarrierLossHandler(CarrierLossHandler handler);
void EnableCarrierLossEvent(bool enabled);
bool CarrierLossEventEnabled();

}  // namespace gatehouse
