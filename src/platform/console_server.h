// The door's side of the sysop's console socket.
//
// A call serves its emulated screen and takes sysop keys from one attached
// console (`qlist --attach`) at a time; a newer console takes over from an
// older one. Short queries (`qlist --who`) are answered and closed. A peer
// that is neither the door's user nor root is refused. Everything here
// runs on the door's one thread and never blocks, but for the sysop's shell,
// which the door waits for as it would for a shell of its own.
//
// A call nobody attaches costs nothing: the server adds one descriptor (an
// epoll set over the listening socket and its connections) to the door's
// wait, and it only becomes readable when someone connects or sends.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/renderer.h"

namespace gatehouse {

class ConsoleServer {
 public:
  // Starts serving in `dir` (which PrepareRunDir must accept) for `node`. An
  // old socket under the node's name that no call answers is replaced.
  // Null, with `why` saying why, when the console cannot be served.
  static std::unique_ptr<ConsoleServer> Open(const std::string& dir, int node, std::string* why);
  ~ConsoleServer();  // closes every connection and removes the socket
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  const std::string& path() const { return path_; }
  // The descriptor that becomes readable when there is work for Service.
  int WaitFd() const { return epoll_fd_; }
  // Accepts connections, answers queries, takes keys. Never waits.
  void Service();
  // Sends `screen` to the attached console when it changed since the last
  // frame it got (a frame that finds no room is sent at the next call).
  void Present(const Frame& screen);
  // The next key of the attached console: "" when none. When an attached
  // console goes away, an Escape key follows, so that a chat ends as if the
  // sysop had left it.
  std::string ReadKey();
  bool Attached() const { return client_ >= 0; }
  // Runs the sysop's shell in the attached console's own terminal and waits
  // for it to end; its exit status, or -1 when there is no console or it
  // went away. A hang-up signal of the door stops the wait.
  int RunShell();
  void SetInfo(const CallInfo& info) { info_ = info; }
  const CallInfo& info() const { return info_; }

 private:
  ConsoleServer() = default;
  void Accept();
  void Watch(int fd, bool want_out);
  void Drop(int fd);
  // Closes the attached console: with `why` told to it (another console
  // took over), without when it went away.
  void DropClient(const std::string& why);
  void FromPending(std::size_t index);
  void FromClient();
  void SendFrame();

  std::string path_;
  int listen_fd_ = -1, epoll_fd_ = -1;
  int client_ = -1;
  // Connected, not yet said what they want. A peer refused by its
  // credentials is told so when it has said it (closing a connection with
  // its message unread would make the peer see a reset instead).
  struct Pending {
    int fd;
    bool refused;
  };
  std::vector<Pending> pending_;
  std::deque<std::string> keys_;
  std::optional<Frame> latest_;  // the screen as last presented
  bool client_has_latest_ = false;
  bool waiting_for_room_ = false;
  CallInfo info_;
};

}  // namespace gatehouse
