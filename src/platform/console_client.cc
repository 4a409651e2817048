#include "platform/console_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/console_protocol.h"
#include "platform/cp437.h"
#include "platform/fd.h"
#include "platform/key_decoder.h"
#include "platform/process.h"
#include "platform/real_platform.h"
#include "platform/signals.h"
#include "platform/terminal_view.h"

namespace gatehouse {

namespace {

namespace link = console_link;

// How long a call may take to answer a query: a door busy in a pause of a
// few seconds still answers.
constexpr int kQueryWaitMs = 10000;

// A path as it may be shown: a name made of control characters shows them
// as "?", never as a sequence the terminal would act on.
std::string Printable(const std::string& path) {
  std::string out;
  for (char c : path) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  return out;
}

struct Call {
  std::string path;
  enum { kAnswered, kRefused, kBusy } state = kBusy;
  CallInfo info;
};

// Connects to the socket at `path`: the descriptor, or -1 with errno set.
int Connect(const std::string& path) {
  sockaddr_un addr;
  if (!link::FillAddress(path, &addr)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

// Asks every call in `paths` at once who it serves, and waits for the
// answers together (a call in a pause of a few seconds answers after it).
// A socket no call answers any more (left by a call that died) is left out.
std::vector<Call> Query(const std::vector<std::string>& paths) {
  std::vector<Call> calls;
  std::vector<pollfd> waiting;
  std::vector<std::size_t> call_of;
  for (const std::string& path : paths) {
    Call call;
    call.path = path;
    const int fd = Connect(path);
    if (fd < 0) {
      if (errno == EACCES || errno == EPERM) {
        call.state = Call::kRefused;
        calls.push_back(call);
      }
      continue;
    }
    if (!link::Send(fd, link::kQuery)) {
      close(fd);
      continue;
    }
    calls.push_back(call);
    waiting.push_back({fd, POLLIN, 0});
    call_of.push_back(calls.size() - 1);
  }
  std::vector<bool> gone(calls.size(), false);
  const auto deadline = RealClock().MonotonicMs() + kQueryWaitMs;
  std::size_t open = waiting.size();
  while (open > 0) {
    const std::int64_t left = deadline - RealClock().MonotonicMs();
    if (left <= 0) break;
    if (poll(waiting.data(), waiting.size(), static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (waiting[i].fd < 0 || waiting[i].revents == 0) continue;
      Call& call = calls[call_of[i]];
      char type = 0;
      std::string payload;
      const link::Received got = link::Receive(waiting[i].fd, &type, &payload);
      if (got == link::Received::kNothing) continue;
      if (got == link::Received::kClosed) {
        gone[call_of[i]] = true;
      } else if (type == link::kBye) {
        call.state = Call::kRefused;
      } else if (type == link::kInfo && link::DecodeCallInfo(payload, &call.info)) {
        call.state = Call::kAnswered;
      }
      close(waiting[i].fd);
      waiting[i].fd = -1;
      --open;
    }
  }
  for (const pollfd& p : waiting) {
    if (p.fd >= 0) close(p.fd);
  }
  std::vector<Call> found;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!gone[i]) found.push_back(std::move(calls[i]));
  }
  return found;
}

// The calls there are; a run folder closed to this user is said on
// standard error.
std::vector<Call> RunningCalls(bool* was_refused = nullptr) {
  std::string refused;
  std::vector<Call> calls = Query(link::FindSockets(&refused));
  if (!refused.empty()) {
    std::fprintf(stderr, "qlist: refused: the calls in %s belong to another user\n",
                 Printable(refused).c_str());
  }
  if (was_refused != nullptr) *was_refused = !refused.empty();
  return calls;
}

// What a call tells about itself, in code page 437, as the terminal's
// UTF-8: no byte of it reaches the terminal as a control.
std::string Utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) out += Cp437ToUtf8(static_cast<std::uint8_t>(c));
  return out;
}

// Pads UTF-8 text to `width` characters.
std::string Padded(const std::string& text, std::size_t width) {
  std::size_t chars = 0;
  for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return chars >= width ? text : text + std::string(width - chars, ' ');
}

void PrintCall(const Call& call) {
  switch (call.state) {
    case Call::kAnswered:
      std::printf("%4d  %s  %4d  %s  %s\n", call.info.node,
                  Padded(Utf8(call.info.caller), 25).c_str(), call.info.time_left,
                  Padded(Utf8(call.info.activity), 32).c_str(), Printable(call.path).c_str());
      break;
    case Call::kRefused:
      std::printf("%4s  %s  %4s  %s  %s\n", "?", Padded("(another user's call)", 25).c_str(), "",
                  Padded("", 32).c_str(), Printable(call.path).c_str());
      break;
    case Call::kBusy:
      std::printf("%4s  %s  %4s  %s  %s\n", "?", Padded("(not answering)", 25).c_str(), "",
                  Padded("", 32).c_str(), Printable(call.path).c_str());
      break;
  }
}

// The sysop's terminal while a console is attached: raw, on the alternate
// screen, and put back as it was on every way out.
class AttachedTerminal {
 public:
  bool Enter() {
    if (!entered_) {
      if (tcgetattr(STDIN_FILENO, &saved_) != 0) return false;
      SetRawMode(STDIN_FILENO, saved_);
      entered_ = true;
      Write(kEnterAltScreen);
    }
    TakeWindowChange();
    view_.FitTo(STDOUT_FILENO);
    return true;
  }
  void Leave() {
    if (!entered_) return;
    Write(kLeaveAltScreen);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    entered_ = false;
  }
  ~AttachedTerminal() { Leave(); }

  // Takes the terminal's new size after a resize (and empties the
  // window-change pipe the loop waits on).
  void FollowResize() {
    if (TakeWindowChange()) view_.FitTo(STDOUT_FILENO);
  }
  void Draw(const Frame& frame) {
    FollowResize();
    Write(view_.Draw(frame));
  }
  void Repaint() { view_.Invalidate(); }
  static void Write(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

 private:
  termios saved_{};
  bool entered_ = false;
  TerminalView view_;
};

// Picks the call to attach to; prints why on standard error when none.
std::optional<Call> ChooseCall(const std::string& node) {
  bool refused = false;
  std::vector<Call> calls = RunningCalls(&refused);
  std::vector<Call> matching;
  for (const Call& call : calls) {
    if (node.empty() || (call.state == Call::kAnswered && std::to_string(call.info.node) == node)) {
      matching.push_back(call);
    }
  }
  if (matching.size() == 1) return matching.front();
  if (matching.empty()) {
    if (refused) {
      // Said already.
    } else if (node.empty()) {
      std::fprintf(stderr, "qlist: no call is running\n");
    } else {
      std::fprintf(stderr, "qlist: no call is running on node %s\n", node.c_str());
    }
    return std::nullopt;
  }
  std::fprintf(stderr, "qlist: %zu calls are running%s; name the node: qlist --attach NODE\n",
               matching.size(), node.empty() ? "" : (" on node " + node).c_str());
  for (const Call& call : matching) PrintCall(call);
  return std::nullopt;
}

// The attached console's loop. Returns the exit status.
class Attachment {
 public:
  Attachment(int fd, int node) : fd_(fd), node_(node) {}

  int Run() {
    if (!terminal_.Enter()) {
      std::fprintf(stderr, "qlist: --attach needs a terminal\n");
      return 1;
    }
    for (;;) {
      if (HangupSignalled()) return End("");
      terminal_.FollowResize();
      if (frame_) terminal_.Draw(*frame_);
      const std::int64_t deadline = decoder_.Deadline();
      int timeout = -1;
      if (deadline >= 0)
        timeout = static_cast<int>(std::max<std::int64_t>(0, deadline - clock_.MonotonicMs()));
      // The window-change pipe wakes the wait for a resize that came after
      // the frame above was drawn; the next pass draws at the new size.
      pollfd fds[3] = {
          {STDIN_FILENO, POLLIN, 0}, {fd_, POLLIN, 0}, {WindowChangeWaitFd(), POLLIN, 0}};
      const int r = poll(fds, fds[2].fd >= 0 ? 3 : 2, timeout);
      if (r < 0 && errno != EINTR) return End("");
      if (r > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (std::optional<int> done = FromDoor()) return *done;
      }
      if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (std::optional<int> done = FromSysop()) return *done;
      }
      SendKeys();
    }
  }

 private:
  // Ends the attachment: the terminal put back, the last screen left on it
  // as plain lines when the call ended, then `message`.
  int End(const std::string& message, bool call_ended = false) {
    terminal_.Leave();
    if (call_ended && frame_) AttachedTerminal::Write(TextWindowAsLines(*frame_));
    if (!message.empty()) AttachedTerminal::Write(message + "\n");
    return 0;
  }

  std::optional<int> FromDoor() {
    for (;;) {
      char type = 0;
      std::string payload;
      const link::Received got = link::Receive(fd_, &type, &payload);
      if (got == link::Received::kNothing) return std::nullopt;
      if (got == link::Received::kClosed) {
        return End("The call on node " + std::to_string(node_) + " has ended.", true);
      }
      if (type == link::kFrame) {
        Frame frame;
        if (link::DecodeFrame(payload, &frame)) frame_ = frame;
      } else if (type == link::kShell) {
        RunShell();
      } else if (type == link::kBye) {
        return End("qlist: " + Printable(payload));
      }
    }
  }

  std::optional<int> FromSysop() {
    char buf[256];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return std::nullopt;
    if (n <= 0) return End("");
    std::string_view bytes(buf, static_cast<std::size_t>(n));
    const std::size_t detach = bytes.find(kDetachKey);
    decoder_.Feed(bytes.substr(0, detach), clock_.MonotonicMs());
    SendKeys();
    if (detach != std::string_view::npos) {
      return End("Detached from the call on node " + std::to_string(node_) +
                 "; it goes on. qlist --attach " + std::to_string(node_) + " comes back.");
    }
    return std::nullopt;
  }

  void SendKeys() {
    const std::int64_t now = clock_.MonotonicMs();
    for (std::string key = decoder_.Next(now); !key.empty(); key = decoder_.Next(now)) {
      if (key == "\x0c") {  // Ctrl-L: everything drawn again
        terminal_.Repaint();
        continue;
      }
      link::Send(fd_, link::kKey, key);
    }
  }

  // The door waits while the sysop's shell runs here, as the sysop's user.
  void RunShell() {
    terminal_.Leave();
    AttachedTerminal::Write("\r\nType exit to return to the call on node " + std::to_string(node_) +
                            ".\r\n");
    const int status = RunInteractiveShell(STDIN_FILENO, STDOUT_FILENO);
    terminal_.Enter();
    terminal_.Repaint();
    link::Send(fd_, link::kShellDone, std::to_string(status));
  }

  int fd_;
  int node_;
  RealClock clock_;
  KeyDecoder decoder_;
  AttachedTerminal terminal_;
  std::optional<Frame> frame_;
};

}  // namespace

int ListCalls() {
  const std::vector<Call> calls = RunningCalls();
  if (calls.empty()) {
    std::printf("No calls are running.\n");
    return 0;
  }
  std::printf("%4s  %s  %4s  %s  %s\n", "NODE", Padded("CALLER", 25).c_str(), "LEFT",
              Padded("WHERE", 32).c_str(), "SOCKET");
  for (const Call& call : calls) PrintCall(call);
  return 0;
}

int AttachConsole(const std::string& node) {
  InstallSignalHandlers();
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) {
    std::fprintf(stderr, "qlist: --attach needs a terminal\n");
    return 1;
  }
  const std::optional<Call> call = ChooseCall(node);
  if (!call) return 1;
  if (call->state == Call::kRefused) {
    std::fprintf(stderr, "qlist: %s: refused: this call's console belongs to another user\n",
                 Printable(call->path).c_str());
    return 1;
  }
  const int fd = Connect(call->path);
  if (fd < 0) {
    std::fprintf(stderr, "qlist: %s: %s\n", Printable(call->path).c_str(),
                 errno == EACCES ? "refused: this call's console belongs to another user"
                                 : std::strerror(errno));
    return 1;
  }
  if (!link::Send(fd, link::kAttach)) {
    std::fprintf(stderr, "qlist: %s: the call did not take the console\n",
                 Printable(call->path).c_str());
    close(fd);
    return 1;
  }
  Attachment attachment(fd, call->info.node);
  const int status = attachment.Run();
  close(fd);
  return status;
}

}  // namespace gatehouse
