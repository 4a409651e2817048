#include "platform/terminal_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace gatehouse {

namespace {

// How long one write to the sysop's terminal may wait for room before the
// frame is given up (and drawn whole next time).
constexpr int kWriteWaitMs = 10000;

// Ctrl-L: the sysop asks for the whole screen drawn again.
constexpr std::string_view kRepaintKey = "\x0c";

}  // namespace

TerminalConsole::TerminalConsole(Clock& clock) : clock_(clock) {}

TerminalConsole::TerminalConsole(Clock& clock, int in_fd, int out_fd) : clock_(clock) {
  if (!isatty(in_fd) || !isatty(out_fd) || tcgetattr(in_fd, &saved_) != 0) return;
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  EnterTerminal();
}

TerminalConsole::~TerminalConsole() {
  const bool shown = active_ && !hung_up_;
  LeaveTerminal();
  if (shown) WriteOut(TextWindowAsLines(screen_));
}

std::string TextWindowAsLines(const PcScreen& screen) {
  return TextWindowAsLines(Frame::Of(screen));
}

void TerminalConsole::EnterTerminal() {
  if (in_fd_ < 0 || hung_up_ || active_) return;
  SetRawMode(in_fd_, saved_);
  active_ = true;
  TakeWindowChange();
  view_.FitTo(out_fd_);
  WriteOut(kEnterAltScreen);
}

void TerminalConsole::LeaveTerminal() {
  if (!active_) return;
  WriteOut(kLeaveAltScreen);
  tcsetattr(in_fd_, TCSANOW, &saved_);
  active_ = false;
  view_.Invalidate();
}

void TerminalConsole::WriteOut(std::string_view bytes) {
  while (!bytes.empty() && !hung_up_) {
    const ssize_t n = write(out_fd_, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{out_fd_, POLLOUT, 0};
      if (poll(&p, 1, kWriteWaitMs) > 0 && (p.revents & POLLOUT)) continue;
      view_.Invalidate();
      return;
    }
    hung_up_ = true;
  }
}

void TerminalConsole::Present() {
  const Frame next = Frame::Of(screen_);
  if (server_) server_->Present(next);
  if (!active_ || hung_up_) return;
  if (TakeWindowChange()) view_.FitTo(out_fd_);
  WriteOut(view_.Draw(next));
}

void TerminalConsole::ReadAvailable() {
  if (!active_ || hung_up_) return;
  for (;;) {
    pollfd p{in_fd_, POLLIN, 0};
    const int r = poll(&p, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up_ = true;
      return;
    }
    char buf[256];
    const ssize_t n = read(in_fd_, buf, sizeof buf);
    if (n > 0) {
      decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), clock_.MonotonicMs());
      if (static_cast<std::size_t>(n) < sizeof buf) return;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    hung_up_ = true;  // the sysop's terminal is gone
    return;
  }
}

std::string TerminalConsole::ReadKey() {
  ReadAvailable();
  const std::int64_t now = clock_.MonotonicMs();
  for (std::string key = decoder_.Next(now); !key.empty(); key = decoder_.Next(now)) {
    if (key == kRepaintKey) {
      view_.Invalidate();
      continue;
    }
    keys_.push_back(std::move(key));
  }
  if (!keys_.empty()) {
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    last_key_from_server_ = false;
    return key;
  }
  if (!server_) return {};
  server_->Service();
  std::string key = server_->ReadKey();
  if (!key.empty()) last_key_from_server_ = true;
  return key;
}

int TerminalConsole::WaitFd() const { return active_ && !hung_up_ ? in_fd_ : -1; }

std::int64_t TerminalConsole::KeyDeadlineMs() const {
  if (!keys_.empty()) return 0;
  const std::int64_t deadline = decoder_.Deadline();
  if (deadline < 0) return -1;
  const std::int64_t left = deadline - clock_.MonotonicMs();
  return left > 0 ? left : 0;
}

void TerminalConsole::SuspendForShell() { LeaveTerminal(); }

void TerminalConsole::ResumeAfterShell() { EnterTerminal(); }

int TerminalConsole::RunShell() {
  if (server_ && last_key_from_server_ && server_->Attached()) return server_->RunShell();
  if (!HasTerminal()) return -1;
  SuspendForShell();
  WriteOut("\r\nType exit to return to the door.\r\n");
  const int status = RunInteractiveShell(in_fd_, out_fd_);
  ResumeAfterShell();
  return status;
}

void TerminalConsole::ServeConsole(const std::string& run_dir) { run_dir_ = run_dir; }

void TerminalConsole::ServiceServer() {
  if (server_) server_->Service();
}

void TerminalConsole::Describe(int node, const std::string& caller, int time_left) {
  info_.node = node;
  info_.caller = caller;
  info_.time_left = time_left;
  if (!server_ && !run_dir_.empty()) {
    std::string why;
    server_ = ConsoleServer::Open(run_dir_, node, &why);
    // Tried once: a call whose console cannot be served goes on without.
    run_dir_.clear();
  }
  if (server_) server_->SetInfo(info_);
}

void TerminalConsole::SetActivity(const std::string& activity) {
  info_.activity = activity;
  if (server_) server_->SetInfo(info_);
}

}  // namespace gatehouse
