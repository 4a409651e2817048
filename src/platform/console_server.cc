#include "platform/console_server.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/console_protocol.h"
#include "platform/signals.h"

namespace gatehouse {

namespace {

namespace link = console_link;

// Connections that have not yet said what they want; the oldest goes when
// more arrive.
constexpr std::size_t kMaxPending = 8;
// Keys the door has not read yet; a console that sends more while the door
// is busy loses the excess, as a full PC keyboard buffer did.
constexpr std::size_t kMaxKeys = 256;
constexpr int kBacklog = 8;

// True when a call answers on the socket at `path`, or when that cannot be
// found out (no socket to ask with).
bool SomeoneListens(const std::string& path) {
  sockaddr_un addr;
  if (!link::FillAddress(path, &addr)) return false;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  const bool live = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ||
                    errno != ECONNREFUSED;
  close(fd);
  return live;
}

// The path to serve on: the node's name, taken over from a call that died,
// or the node's name with this process's id while a live call holds it.
std::string ChoosePath(const std::string& dir, int node) {
  const std::string base = dir + "/node" + std::to_string(node);
  const std::string path = base + ".sock";
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return path;
  if (S_ISSOCK(st.st_mode) && !SomeoneListens(path) && unlink(path.c_str()) == 0) return path;
  return base + "-" + std::to_string(getpid()) + ".sock";
}

}  // namespace

std::unique_ptr<ConsoleServer> ConsoleServer::Open(const std::string& dir, int node,
                                                   std::string* why) {
  if (!link::PrepareRunDir(dir, why)) return nullptr;
  std::unique_ptr<ConsoleServer> server(new ConsoleServer());
  server->path_ = ChoosePath(dir, node);
  sockaddr_un addr;
  if (!link::FillAddress(server->path_, &addr)) {
    *why = "the socket path " + server->path_ + " is too long";
    server->path_.clear();
    return nullptr;
  }
  server->listen_fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (server->listen_fd_ < 0) {
    *why = std::string("cannot make a socket: ") + std::strerror(errno);
    server->path_.clear();
    return nullptr;
  }
  // The socket is born closed to others; chmod makes sure of it.
  const mode_t old_mask = umask(077);
  const int bound = bind(server->listen_fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  const int bind_errno = errno;
  umask(old_mask);
  if (bound != 0) {
    *why = "cannot serve on " + server->path_ + ": " + std::strerror(bind_errno);
    server->path_.clear();
    return nullptr;
  }
  if (chmod(server->path_.c_str(), 0600) != 0 || listen(server->listen_fd_, kBacklog) != 0) {
    *why = "cannot serve on " + server->path_ + ": " + std::strerror(errno);
    return nullptr;
  }
  server->epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (server->epoll_fd_ < 0) {
    *why = std::string("cannot make an epoll set: ") + std::strerror(errno);
    return nullptr;
  }
  server->Watch(server->listen_fd_, false);
  return server;
}

ConsoleServer::~ConsoleServer() {
  if (client_ >= 0) close(client_);
  for (const Pending& p : pending_) close(p.fd);
  if (listen_fd_ >= 0) close(listen_fd_);
  if (epoll_fd_ >= 0) close(epoll_fd_);
  if (!path_.empty()) unlink(path_.c_str());
}

void ConsoleServer::Watch(int fd, bool want_out) {
  epoll_event ev{};
  ev.events = want_out ? EPOLLIN | EPOLLOUT : EPOLLIN;
  ev.data.fd = fd;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &ev) != 0) {
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
  }
}

void ConsoleServer::Drop(int fd) {
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  close(fd);
}

void ConsoleServer::DropClient(const std::string& why) {
  if (client_ < 0) return;
  if (!why.empty()) {
    // Its unread keys are dropped first: closing over them would reach the
    // console as a reset, not as the message.
    char type = 0;
    std::string payload;
    while (link::Receive(client_, &type, &payload) == link::Received::kMessage) {
    }
    link::Send(client_, link::kBye, why);
  }
  Drop(client_);
  client_ = -1;
  client_has_latest_ = false;
  waiting_for_room_ = false;
  // A sysop who leaves in the middle of a chat ends it; one console taking
  // over from another does not.
  if (why.empty()) keys_.push_back("\x1b");
}

void ConsoleServer::Accept() {
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    const bool refused = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
                         !link::PeerAllowed(cred.uid, geteuid());
    if (pending_.size() == kMaxPending) {
      Drop(pending_.front().fd);
      pending_.erase(pending_.begin());
    }
    pending_.push_back({fd, refused});
    Watch(fd, false);
  }
}

void ConsoleServer::FromPending(std::size_t index) {
  const auto [fd, refused] = pending_[index];
  char type = 0;
  std::string payload;
  const link::Received got = link::Receive(fd, &type, &payload);
  if (got == link::Received::kNothing) return;
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
  if (got == link::Received::kClosed) {
    Drop(fd);
  } else if (refused) {
    link::Send(fd, link::kBye, "refused: this call's console belongs to another user");
    Drop(fd);
  } else if (type == link::kQuery) {
    link::Send(fd, link::kInfo, link::EncodeCallInfo(info_));
    Drop(fd);
  } else if (type == link::kAttach) {
    DropClient("another console attached to this call");
    client_ = fd;
    SendFrame();
  } else {
    Drop(fd);
  }
}

void ConsoleServer::FromClient() {
  for (;;) {
    char type = 0;
    std::string payload;
    const link::Received got = link::Receive(client_, &type, &payload);
    if (got == link::Received::kNothing) return;
    if (got == link::Received::kClosed) {
      DropClient("");
      return;
    }
    if (type == link::kKey && !payload.empty() && payload.size() <= 2 && keys_.size() < kMaxKeys) {
      keys_.push_back(payload);
    }
  }
}

void ConsoleServer::Service() {
  // Every descriptor of the server is in the epoll set: with none of them
  // ready there is nothing to do, and a look costs no accept or read.
  pollfd ready{epoll_fd_, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return;
  Accept();
  for (std::size_t i = pending_.size(); i-- > 0;) FromPending(i);
  if (client_ >= 0) FromClient();
  if (client_ >= 0 && waiting_for_room_) SendFrame();
}

void ConsoleServer::SendFrame() {
  if (client_ < 0 || !latest_ || client_has_latest_) return;
  if (link::Send(client_, link::kFrame, link::EncodeFrame(*latest_))) {
    client_has_latest_ = true;
    if (waiting_for_room_) Watch(client_, false);
    waiting_for_room_ = false;
    return;
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK) {
    DropClient("");
    return;
  }
  if (!waiting_for_room_) Watch(client_, true);
  waiting_for_room_ = true;
}

void ConsoleServer::Present(const Frame& screen) {
  if (latest_ && *latest_ == screen) return;
  latest_ = screen;
  client_has_latest_ = false;
  SendFrame();
}

std::string ConsoleServer::ReadKey() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

int ConsoleServer::RunShell() {
  if (client_ < 0) return -1;
  if (!link::Send(client_, link::kShell)) {
    DropClient("");
    return -1;
  }
  int status = -1;
  for (;;) {
    pollfd p{client_, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) {
      if (errno == EINTR && !HangupSignalled()) continue;
      break;
    }
    char type = 0;
    std::string payload;
    const link::Received got = link::Receive(client_, &type, &payload);
    if (got == link::Received::kNothing) continue;
    if (got == link::Received::kClosed) {
      DropClient("");
      break;
    }
    if (type == link::kShellDone) {
      char* end = nullptr;
      const long value = std::strtol(payload.c_str(), &end, 10);
      if (!payload.empty() && *end == '\0') status = static_cast<int>(value);
      break;
    }
  }
  // Whatever the console showed before, it is drawn whole again.
  client_has_latest_ = false;
  return status;
}

}  // namespace gatehouse
