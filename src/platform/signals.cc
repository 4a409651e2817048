#include "platform/signals.h"

#include <signal.h>

#include "platform/real_platform.h"

namespace gatehouse {

namespace {

volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_window_changed = 0;

void OnHangup(int) { g_hangup = 1; }
void OnWindowChange(int) { g_window_changed = 1; }

}  // namespace

bool HangupSignalled() { return g_hangup != 0; }

void ClearHangupSignal() { g_hangup = 0; }

bool TakeWindowChange() {
  if (g_window_changed == 0) return false;
  g_window_changed = 0;
  return true;
}

void InstallSignalHandlers() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  // No SA_RESTART: a wait in poll() returns at once, so the door notices the
  // hang-up without sitting out its timeout.
  struct sigaction hangup {};
  hangup.sa_handler = OnHangup;
  sigemptyset(&hangup.sa_mask);
  sigaction(SIGHUP, &hangup, nullptr);
  sigaction(SIGTERM, &hangup, nullptr);

  struct sigaction resize {};
  resize.sa_handler = OnWindowChange;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);
}

}  // namespace gatehouse
