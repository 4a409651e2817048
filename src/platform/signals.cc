#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace gatehouse {

namespace {

volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_window_changed = 0;
int g_wake[2] = {-1, -1};  // the self-pipe a hang-up signal writes to

void OnHangup(int) {
  g_hangup = 1;
  if (g_wake[1] >= 0) {
    const int saved = errno;
    (void)!write(g_wake[1], "h", 1);
    errno = saved;
  }
}
void OnWindowChange(int) { g_window_changed = 1; }

}  // namespace

bool HangupSignalled() { return g_hangup != 0; }

void ClearHangupSignal() {
  g_hangup = 0;
  char buf[64];
  if (g_wake[0] >= 0) {
    while (read(g_wake[0], buf, sizeof buf) > 0) {
    }
  }
}

int HangupWaitFd() { return g_wake[0]; }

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
  // A write beyond the file-size limit then fails with EFBIG, which the
  // writer undoes and reports, instead of killing the door mid-write.
  sigaction(SIGXFSZ, &ignore, nullptr);

  // A pipe of this process's own: one made before a fork is shared with the
  // other side.
  for (int& fd : g_wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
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
