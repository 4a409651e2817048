#include "platform/real_platform.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux_transport.h"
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
    : impl_(std::make_unique<Impl>(options)) {}

RealPlatform::~RealPlatform() = default;

Clock& RealPlatform::clock() { return impl_->clock; }
Transport& RealPlatform::transport() { return impl_->transport; }
LocalConsole& RealPlatform::console() { return impl_->console; }

namespace {

// Waits in poll() on the descriptors that are there, for at most
// `timeout_ms`; a key the console must decide sooner shortens the wait.
void WaitOn(Clock& clock, int caller_fd, TerminalConsole& console, std::int64_t timeout_ms) {
  const std::int64_t key_deadline = console.KeyDeadlineMs();
  if (key_deadline >= 0) timeout_ms = std::min(timeout_ms, key_deadline);
  if (timeout_ms <= 0) return;
  pollfd fds[3];
  nfds_t count = 0;
  for (int fd : {caller_fd, console.WaitFd(), console.ServerFd()}) {
    if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
  }
  if (count == 0) {
    clock.SleepMs(timeout_ms);
    return;
  }
  poll(fds, count, static_cast<int>(std::min<std::int64_t>(timeout_ms, 1 << 30)));
  // The console socket's work is done at once, so that its descriptor is
  // quiet again before the next wait.
  console.ServiceServer();
}

}  // namespace

void RealPlatform::WaitForInput(std::int64_t timeout_ms) {
  Impl& p = *impl_;
  p.console.Present();
  if (p.transport.HasBuffered()) return;
  WaitOn(p.clock, p.transport.WaitFd(), p.console, timeout_ms);
}

void RealPlatform::WaitForLocalKey(std::int64_t timeout_ms) {
  Impl& p = *impl_;
  p.console.Present();
  WaitOn(p.clock, -1, p.console, timeout_ms);
}

}  // namespace gatehouse
