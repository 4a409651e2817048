#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace gatehouse {

namespace {

volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_window_changed = 0;
int g_wake[2] = {-1, -1};     // the self-pipe a hang-up signal writes to
int g_resized[2] = {-1, -1};  // the self-pipe a window change writes to

// Writes one byte to a self-pipe from a signal handler.
void Poke(int fd) {
  if (fd < 0) return;
  const int saved = errno;
  (void)!write(fd, "s", 1);
  errno = saved;
}

// Empties a self-pipe.
void Drain(int fd) {
  char buf[64];
  if (fd < 0) return;
  while (read(fd, buf, sizeof buf) > 0) {
  }
}

void OnHangup(int) {
  g_hangup = 1;
  Poke(g_wake[1]);
}
void OnWindowChange(int) {
  g_window_changed = 1;
  Poke(g_resized[1]);
}

}  // namespace

bool HangupSignalled() { return g_hangup != 0; }

void ClearHangupSignal() {
  g_hangup = 0;
  Drain(g_wake[0]);
}

int HangupWaitFd() { return g_wake[0]; }

bool TakeWindowChange() {
  if (g_window_changed == 0) return false;
  g_window_changed = 0;
  Drain(g_resized[0]);
  return true;
}

int WindowChangeWaitFd() { return g_resized[0]; }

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
  for (int* pipe : {g_wake, g_resized}) {
    for (int i = 0; i < 2; ++i) {
      if (pipe[i] >= 0) close(pipe[i]);
      pipe[i] = -1;
    }
    if (pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) pipe[0] = pipe[1] = -1;
  }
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
