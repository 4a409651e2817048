#include "dropfile/session.h"

#include "platform/serial.h"
#include "platform/signals.h"

namespace gatehouse {

namespace {
DoorSession g_session;
}  // namespace

DoorSession& Session() { return g_session; }

void ResetSession() {
  g_session = DoorSession{};
  SetCarrierLossHandler(nullptr);
  EnableCarrierLossEvent(false);
  ClearHangupSignal();
  TakeWindowChange();
}

}  // namespace gatehouse
