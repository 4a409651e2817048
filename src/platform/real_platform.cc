#include "platform/real_platform.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux_transport.h"
#include "platform/signals.h"
#include "platform/terminal_console.h"

namespace gatehouse {

struct RealPlatform::Impl {
  explicit Impl(const RealPlatformOptions& options)
      : console(options.console_on_terminal && isatty(0) ? TerminalConsole(clock, 0, 1)
                                                         : TerminalConsole(clock)) {
    if (!options.console_run_dir.empty()) console.ServeConsole(options.console_run_dir);
  }
  RealClock clock;
  LinuxTransport transport;
  TerminalConsole console;
};

RealPlatform::RealPlatform(const RealPlatformOptions& options)
    : impl_(std::make_unique<Impl>(options)) {
  // Every wait for the caller is made here, in poll().
  impl_->transport.set_quiet_between_waits(true);
}

RealPlatform::~RealPlatform() = default;

Clock& RealPlatform::clock() { return impl_->clock; }
Transport& RealPlatform::transport() { return impl_->transport; }
LocalConsole& RealPlatform::console() { return impl_->console; }

namespace {

// Waits in poll() on the caller's descriptor (when `transport` is given),
// the sysop's keyboard and console socket and the hang-up signal, for at
// most `timeout_ms`; a key the console must decide sooner shortens the wait.
void WaitOn(Clock& clock, LinuxTransport* transport, TerminalConsole& console,
            std::int64_t timeout_ms) {
  const std::int64_t key_deadline = console.KeyDeadlineMs();
  if (key_deadline >= 0) timeout_ms = std::min(timeout_ms, key_deadline);
  if (timeout_ms <= 0) return;
  pollfd fds[4];
  nfds_t count = 0;
  const int caller_fd = transport != nullptr ? transport->WaitFd() : -1;
  // A hang-up signal taken already leaves its descriptor readable.
  const int hangup_fd = HangupSignalled() ? -1 : HangupWaitFd();
  int server_at = -1;
  for (int fd : {caller_fd, console.WaitFd(), console.ServerFd(), hangup_fd}) {
    if (fd < 0) continue;
    if (fd == console.ServerFd()) server_at = static_cast<int>(count);
    fds[count++] = pollfd{fd, POLLIN, 0};
  }
  if (count == 0) {
    clock.SleepMs(timeout_ms);
    return;
  }
  poll(fds, count, static_cast<int>(std::min<std::int64_t>(timeout_ms, 1 << 30)));
  if (caller_fd >= 0 && fds[0].revents != 0) transport->NoteInputReady();
  // The console socket's work is done when it has some, at once, so that
  // its descriptor is quiet again before the next wait.
  if (server_at >= 0 && fds[server_at].revents != 0) console.ServiceServer();
}

}  // namespace

void RealPlatform::WaitForInput(std::int64_t timeout_ms) {
  Impl& p = *impl_;
  p.console.Present();
  // What the caller has not been sent yet goes out before the door waits
  // for an answer; a caller found gone ends the wait at once.
  if (!p.transport.FlushOutput() && p.transport.IsOpen()) return;
  if (p.transport.HasBuffered() || HangupSignalled()) return;
  WaitOn(p.clock, &p.transport, p.console, timeout_ms);
}

void RealPlatform::WaitForLocalKey(std::int64_t timeout_ms) {
  Impl& p = *impl_;
  p.console.Present();
  if (p.transport.IsOpen()) p.transport.FlushOutput();
  WaitOn(p.clock, nullptr, p.console, timeout_ms);
}

void RealPlatform::WaitForHangup(std::int64_t timeout_ms) {
  Impl& p = *impl_;
  p.console.Present();
  LinuxTransport& t = p.transport;
  const std::int64_t deadline = p.clock.MonotonicMs() + timeout_ms;
  // A caller already gone, or no caller at all: only the time passes.
  if (!t.FlushOutput() || HangupSignalled()) {
    p.clock.SleepMs(timeout_ms);
    return;
  }
  for (;;) {
    const std::int64_t left = deadline - p.clock.MonotonicMs();
    if (left <= 0) return;
    pollfd fds[3];
    nfds_t count = 0;
    const int caller_fd = t.WaitFd();
    // With the read-ahead full, only the end of the connection is watched
    // for: the bytes that wait would wake every poll.
    const auto caller_events = static_cast<short>(t.InboxFull() ? POLLRDHUP : POLLIN);
    if (caller_fd >= 0) fds[count++] = pollfd{caller_fd, caller_events, 0};
    int server_at = -1;
    for (int fd : {p.console.ServerFd(), HangupWaitFd()}) {
      if (fd < 0) continue;
      if (fd == p.console.ServerFd()) server_at = static_cast<int>(count);
      fds[count++] = pollfd{fd, POLLIN, 0};
    }
    poll(fds, count, static_cast<int>(std::min<std::int64_t>(left, 1 << 30)));
    if (caller_fd >= 0 && fds[0].revents != 0) t.NoteInputReady();
    if (server_at >= 0 && fds[server_at].revents != 0) p.console.ServiceServer();
    // Reads what the caller typed meanwhile, keeping it for the next input.
    if (t.CarrierLost() || HangupSignalled()) return;
  }
}

}  // namespace gatehouse
