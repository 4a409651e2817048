#include "platform/linux_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fd.h"
#include "platform/signals.h"

namespace gatehouse {

namespace {

// Bytes read ahead of the door; beyond this the kernel holds the rest.
constexpr std::size_t kInboxLimit = 64 * 1024;
// Gathered output that is written at once, without waiting for a wait.
constexpr std::size_t kSendBatch = 16 * 1024;

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A socket of the internet families: a caller's connection straight from
// the network rather than the board's own plumbing.
bool IsTcpSocket(int fd) {
  int domain = 0;
  socklen_t len = sizeof domain;
  if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) != 0) return false;
  return domain == AF_INET || domain == AF_INET6;
}

// A descriptor a caller can be on: a terminal, a socket or a pipe.
bool IsCallerStream(int fd, struct stat& st) {
  if (fstat(fd, &st) != 0) return false;
  if (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode)) return true;
  return S_ISCHR(st.st_mode) && isatty(fd);
}

struct SpeedCode {
  long bps;
  speed_t code;
};

constexpr SpeedCode kSpeeds[] = {
    {300, B300},     {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

}  // namespace

std::string SerialDevicePath(int port) {
  const std::string name = "GATEHOUSE_COM" + std::to_string(port);
  const char* configured = std::getenv(name.c_str());
  if (configured != nullptr && *configured != '\0') return configured;
  return "/dev/ttyS" + std::to_string(port - 1);
}

int LinuxTransport::Open(const SerialOpenParams& params) {
  Close();
  lost_ = false;
  input_quiet_ = false;
  reported_ = false;
  modem_lines_ = false;
  if (params.fossil) return params.handle != -1 ? OpenHandle(params) : OpenFossil(params);
  Restore(out_tty_);
  Restore(in_tty_);
  OpenDevice(params);
  return 0;
}

int LinuxTransport::OpenFossil(const SerialOpenParams& params) {
  struct stat in_st {};
  struct stat out_st {};
  if (!IsCallerStream(stdio_in_, in_st) || !IsCallerStream(stdio_out_, out_st)) return 0;
  in_fd_ = stdio_in_;
  out_fd_ = stdio_out_;
  out_is_socket_ = S_ISSOCK(out_st.st_mode);
  const bool telnet = S_ISSOCK(in_st.st_mode) && (params.telnet || IsTcpSocket(in_fd_));
  if (!telnet) telnet_server_.reset();
  // Still raw from an earlier Open: the settings kept are the board's.
  if (S_ISCHR(in_st.st_mode) && in_tty_.fd != in_fd_) MakeRaw(in_fd_, in_tty_, nullptr);
  // Output translation belongs to the output's terminal when that is
  // another one.
  if (S_ISCHR(out_st.st_mode) && out_tty_.fd != out_fd_ &&
      !(S_ISCHR(in_st.st_mode) && in_st.st_rdev == out_st.st_rdev)) {
    MakeRaw(out_fd_, out_tty_, nullptr);
  }
  open_ = true;
  if (telnet) StartTelnet();
  return kFossilSignature;
}

// The caller on a socket the board handed down: it must be one. It is not
// the door's to close, but no child of the door (the sort, the sysop's
// shell) may hold it.
int LinuxTransport::OpenHandle(const SerialOpenParams& params) {
  struct stat st {};
  if (params.handle < 0 || fstat(params.handle, &st) != 0 || !S_ISSOCK(st.st_mode)) return 0;
  const int flags = fcntl(params.handle, F_GETFD);
  if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl(params.handle, F_SETFD, flags | FD_CLOEXEC);
  in_fd_ = out_fd_ = params.handle;
  out_is_socket_ = true;
  open_ = true;
  StartTelnet();
  return kFossilSignature;
}

// The telnet server, and its opening offer, the first time only: a later
// Open goes on with the negotiation where it stands.
void LinuxTransport::StartTelnet() {
  if (telnet_server_) return;
  telnet_server_ = std::make_unique<TelnetServer>();
  SendWire(telnet_server_->Start());
}

bool LinuxTransport::Negotiating() {
  if (!telnet_server_ || !open_) return false;
  Pump();
  return !lost_ && !telnet_server_->Settled();
}

bool LinuxTransport::WindowSize(int& columns, int& rows) {
  if (!telnet_server_ || telnet_server_->columns() == 0) return false;
  columns = telnet_server_->columns();
  rows = telnet_server_->rows();
  return true;
}

void LinuxTransport::OpenDevice(const SerialOpenParams& params) {
  open_ = true;
  telnet_server_.reset();
  const std::string path = SerialDevicePath(params.port);
  // The transport keeps the port's descriptor until it closes the port.
  const int fd = OpenFd(path, O_RDWR | O_NOCTTY | O_NONBLOCK).Release();
  if (fd < 0) {
    lost_ = true;
    return;
  }
  device_fd_ = in_fd_ = out_fd_ = fd;
  out_is_socket_ = false;
  if (isatty(fd)) MakeRaw(fd, in_tty_, &params);
  int lines = 0;
  modem_lines_ = ioctl(fd, TIOCMGET, &lines) == 0;
}

// Raw mode on the terminal `fd`, its settings kept in `state`. For a serial
// device (`device` set) also the flow control and speed asked for, and
// hang-up-on-close cleared, in the settings put back as well.
bool LinuxTransport::MakeRaw(int fd, TtyState& state, const SerialOpenParams* device) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  state.saved = t;
  cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (device != nullptr) {
    state.saved.c_cflag &= ~HUPCL;
    t.c_cflag &= ~(HUPCL | CRTSCTS);
    t.c_iflag &= ~(IXON | IXOFF);
    if (device->flow & 2) t.c_cflag |= CRTSCTS;
    if (device->flow & 1) t.c_iflag |= IXON | IXOFF;
    for (const SpeedCode& s : kSpeeds) {
      if (s.bps == device->speed) cfsetspeed(&t, s.code);
    }
  }
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  state.fd = fd;
  return true;
}

void LinuxTransport::Restore(TtyState& state) {
  if (state.fd >= 0) tcsetattr(state.fd, TCSANOW, &state.saved);
  state.fd = -1;
}

LinuxTransport::~LinuxTransport() {
  Close();
  Restore(out_tty_);
  Restore(in_tty_);
}

void LinuxTransport::Close() {
  if (open_) FlushOutput();
  outbox_.clear();
  if (device_fd_ >= 0) {
    Restore(in_tty_);
    close(device_fd_);
  }
  device_fd_ = in_fd_ = out_fd_ = -1;
  open_ = false;
}

// Writes without blocking: the bytes taken (0 when the caller's side is
// full), or -1 with the carrier lost.
std::int64_t LinuxTransport::WriteSome(std::string_view bytes) {
  for (;;) {
    ssize_t n;
    if (out_is_socket_) {
      n = send(out_fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (device_fd_ < 0) {
      // Standard output is shared with the board: non-blocking only for the
      // length of this write.
      const int flags = fcntl(out_fd_, F_GETFL);
      if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(out_fd_, F_SETFL, flags | O_NONBLOCK);
      n = write(out_fd_, bytes.data(), bytes.size());
      const int err = errno;
      if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(out_fd_, F_SETFL, flags);
      errno = err;
    } else {
      n = write(out_fd_, bytes.data(), bytes.size());
    }
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    lost_ = true;
    return -1;
  }
}

bool LinuxTransport::Send(std::string_view bytes) {
  std::string text;
  if (utf8_) {
    Cp437TextToUtf8(bytes, text);
    bytes = text;
  }
  if (!telnet_server_) return SendWire(bytes);
  return SendWire(telnet_server_->Encode(bytes));
}

bool LinuxTransport::SendWire(std::string_view bytes) {
  if (!open_ || lost_ || out_fd_ < 0 || HangupSignalled()) return false;
  outbox_.append(bytes);
  return outbox_.size() < kSendBatch || FlushOutput();
}

bool LinuxTransport::FlushOutput() {
  if (!open_ || lost_ || out_fd_ < 0 || HangupSignalled()) {
    outbox_.clear();
    return false;
  }
  const bool sent = WriteAll(outbox_);
  outbox_.clear();
  return sent;
}

bool LinuxTransport::WriteAll(std::string_view bytes) {
  std::int64_t deadline = NowMs() + send_timeout_ms_;
  while (!bytes.empty()) {
    const std::int64_t n = WriteSome(bytes);
    if (n < 0) return false;
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      deadline = NowMs() + send_timeout_ms_;
      continue;
    }
    const std::int64_t left = deadline - NowMs();
    if (left <= 0) {
      lost_ = true;
      return false;
    }
    pollfd p{out_fd_, POLLOUT, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno != EINTR) {
      lost_ = true;
      return false;
    }
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
      lost_ = true;
      return false;
    }
    if (HangupSignalled()) return false;
  }
  return true;
}

// The caller's bytes through the telnet layer (answering the client's
// negotiation) and, in a UTF-8 session, into code page 437, to the inbox.
void LinuxTransport::Take(std::string_view wire) {
  std::string data;
  if (telnet_server_) {
    std::string reply;
    telnet_server_->Receive(wire, data, reply);
    if (!reply.empty()) SendWire(reply);
  } else {
    telnet_.Filter(wire, data);
  }
  if (utf8_) {
    utf8_in_.Decode(data, inbox_);
  } else {
    inbox_ += data;
  }
}

// Reads what the caller has sent so far, without waiting, through Take
// into the inbox; notices the end of the connection.
void LinuxTransport::Pump() {
  if (!open_ || lost_ || in_fd_ < 0 || input_quiet_) return;
  if (head_ == inbox_.size() || head_ >= 4096) {
    inbox_.erase(0, head_);
    head_ = 0;
  }
  while (inbox_.size() - head_ < kInboxLimit) {
    // A descriptor the owner's wait just reported is read without asking
    // poll() again.
    if (!reported_) {
      pollfd p{in_fd_, POLLIN, 0};
      const int r = poll(&p, 1, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) input_quiet_ = quiet_between_waits_;
      if (r <= 0) return;
      if (!(p.revents & POLLIN)) {
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) lost_ = true;
        return;
      }
    }
    reported_ = false;
    char buf[4096];
    const ssize_t n = read(in_fd_, buf, sizeof buf);
    if (n > 0) {
      Take(std::string_view(buf, static_cast<std::size_t>(n)));
      // A short read took all there was: quiet until the next wait says
      // otherwise.
      if (static_cast<std::size_t>(n) < sizeof buf) {
        input_quiet_ = quiet_between_waits_;
        return;
      }
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    lost_ = true;  // end of input, or a read error: the caller is gone
    return;
  }
}

int LinuxTransport::ReadChar() {
  if (!HasBuffered()) Pump();
  if (!HasBuffered()) return -1;
  return static_cast<unsigned char>(inbox_[head_++]);
}

bool LinuxTransport::CharWaiting() {
  if (!HasBuffered()) Pump();
  return HasBuffered();
}

bool LinuxTransport::CarrierLost() {
  if (!open_ || HangupSignalled()) return true;
  Pump();
  if (!lost_ && modem_lines_) {
    int lines = 0;
    if (ioctl(device_fd_, TIOCMGET, &lines) != 0) {
      if (errno == EIO || errno == ENXIO) lost_ = true;
    } else if (!(lines & TIOCM_CAR)) {
      lost_ = true;
    }
  }
  return lost_;
}

void LinuxTransport::FlushInput() {
  inbox_.clear();
  head_ = 0;
  input_quiet_ = false;
  if (!open_ || lost_ || in_fd_ < 0) return;
  if (isatty(in_fd_)) {
    tcflush(in_fd_, TCIFLUSH);
    telnet_.Reset();
    utf8_in_.Reset();
    return;
  }
  // A socket or pipe has no input queue to flush: read what is there and
  // drop it (through the filter, which must see every byte to keep its
  // place in a negotiation).
  for (int rounds = 0; rounds < 64 && !lost_; ++rounds) {
    Pump();
    const bool full = inbox_.size() >= kInboxLimit;
    inbox_.clear();
    head_ = 0;
    if (!full) break;
  }
}

bool LinuxTransport::InboxFull() const { return inbox_.size() - head_ >= kInboxLimit; }

int LinuxTransport::WaitFd() const { return open_ && !lost_ ? in_fd_ : -1; }

}  // namespace gatehouse
