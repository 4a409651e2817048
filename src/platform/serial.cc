#include "platform/serial.h"

#include "platform/platform.h"

namespace gatehouse {

namespace {
CarrierLossHandler g_handler = nullptr;
bool g_enabled = false;

// Takes the event at this safe point: once, then it stays disabled.
void RaiseCarrierLoss() {
  if (!g_enabled || g_handler == nullptr) return;
  g_enabled = false;
  g_handler();
}
}  // namespace

int SerialOpen(const SerialOpenParams& params) { return Plat().transport().Open(params); }

void SerialClose() { Plat().transport().Close(); }

void SerialSend(std::string_view bytes) {
  Transport& t = Plat().transport();
  if (!t.IsOpen()) return;
  if (!t.Send(bytes)) RaiseCarrierLoss();
}

void SerialFlush() {
  Transport& t = Plat().transport();
  if (t.IsOpen()) t.FlushOutput();
}

void SerialWatchCarrier() {
  Transport& t = Plat().transport();
  if (t.IsOpen() && t.CarrierLost()) RaiseCarrierLoss();
}

int SerialReadChar() {
  const int c = Plat().transport().ReadChar();
  return c < 0 ? 0 : c;
}

bool SerialCharWaiting() {
  Transport& t = Plat().transport();
  if (t.CharWaiting()) return true;
  if (t.IsOpen() && t.CarrierLost()) RaiseCarrierLoss();
  return false;
}

bool SerialCarrierLost() { return Plat().transport().CarrierLost(); }

void SerialFlushInput() { Plat().transport().FlushInput(); }

void SerialSetUtf8(bool on) { Plat().transport().SetUtf8(on); }

bool SerialNegotiating() {
  Transport& t = Plat().transport();
  return t.IsOpen() && t.Negotiating();
}

bool SerialWindowSize(int& columns, int& rows) {
  return Plat().transport().WindowSize(columns, rows);
}

void SetCarrierLossHandler(CarrierLossHandler handler) { g_handler = handler; }

void EnableCarrierLossEvent(bool enabled) { g_enabled = enabled; }

bool CarrierLossEventEnabled() { return g_enabled; }

}  // namespace gatehouse
