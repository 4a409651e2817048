#include "e2e/door_process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "app/qlist.h"

namespace gatehouse::e2e {

namespace fs = std::filesystem;

namespace {

// What the doors these tests start find in their environment, however they
// start them, unless whoever runs the tests has set it already: a welcome
// of one second instead of seven (7 for the whole wait), and the build's own
// run folder for the calls' console sockets.
class DoorEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv(qlist::kTestWelcomeSecondsVariable, "1", 0);
    setenv("QLIST_RUNDIR", QLIST_DEFAULT_RUNDIR, 0);
  }
};

[[maybe_unused]] ::testing::Environment* const kDoorEnvironment =
    ::testing::AddGlobalTestEnvironment(new DoorEnvironment);

}  // namespace

std::string BinDir() {
  const char* dir = std::getenv("QLIST_BIN_DIR");
  return dir != nullptr ? dir : "build-test/bin";
}

std::string ExamplesDir() {
  const char* dir = std::getenv("QLIST_EXAMPLES_DIR");
  return dir != nullptr ? dir : QLIST_DEFAULT_EXAMPLES_DIR;
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "qlist-e2e-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::Write(std::string_view name, std::string_view content) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::Exists(std::string_view name) const { return fs::exists(File(name)); }

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env,
                         const std::string& program) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  Spawn(dir, args, env, program, sv[1]);
  close(sv[1]);
  fd_ = sv[0];
}

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& program,
                         const RunAs& as) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  Spawn(dir, args, env, program, sv[1], -1, -1, &as);
  close(sv[1]);
  fd_ = sv[0];
}

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& args,
                         std::map<std::string, std::string> env, const PseudoPort& port) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    if (master >= 0) close(master);
    throw std::runtime_error("no pseudo-terminal");
  }
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) {
    close(master);
    throw std::runtime_error("ptsname failed");
  }
  port_slave_fd_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (port_slave_fd_ < 0) {
    close(master);
    throw std::runtime_error("cannot open the pseudo-terminal's slave");
  }
  env[port.variable] = name;
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  Spawn(dir, args, env, "qlist", null_fd);
  close(null_fd);
  fd_ = master;
}

namespace {

// A connected pair of loopback TCP sockets: {caller's end, door's end}.
std::pair<int, int> TcpConnection() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int caller = -1;
  int door = -1;
  if (listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      listen(listener, 1) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
  }
  if (listener >= 0) close(listener);
  if (door < 0) {
    if (caller >= 0) close(caller);
    throw std::runtime_error("no loopback TCP connection");
  }
  return {caller, door};
}

}  // namespace

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env,
                         const CallerSocket& socket) {
  int caller = -1;
  int door = -1;
  if (socket.tcp) {
    std::tie(caller, door) = TcpConnection();
  } else {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      throw std::runtime_error("socketpair failed");
    }
    caller = sv[0];
    door = sv[1];
  }
  if (socket.handle >= 3) {
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    Spawn(dir, args, env, socket.program, null_fd, door, socket.handle);
    close(null_fd);
  } else {
    Spawn(dir, args, env, socket.program, door);
  }
  close(door);
  fd_ = caller;
}

void DoorProcess::Spawn(const std::string& dir, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env, const std::string& program,
                        int door_fd, int handle_fd, int handle, const RunAs* as) {
  const std::string path = program.starts_with("/") ? program : BinDir() + "/" + program;
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(door_fd, 0);
    dup2(door_fd, 1);
    // The copy is inherited (dup2 clears close-on-exec; a descriptor that
    // already has the number keeps it, so clear it there).
    if (handle_fd == handle) fcntl(handle, F_SETFD, 0);
    if (handle_fd >= 0 && handle_fd != handle) dup2(handle_fd, handle);
    int err = open("stderr.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    if (as != nullptr &&
        (setgroups(0, nullptr) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0)) {
      _exit(125);
    }
    setenv("PATH", (BinDir() + ":/usr/bin:/bin").c_str(), 1);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
}

DoorProcess::~DoorProcess() {
  if (fd_ >= 0) close(fd_);
  if (port_slave_fd_ >= 0) close(port_slave_fd_);
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool DoorProcess::ReadSome(int timeout_ms) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[4096];
  const ssize_t n = read(fd_, buf, sizeof buf);
  if (n == 0) output_ended_ = true;
  if (n <= 0) return false;
  received_.append(buf, static_cast<std::size_t>(n));
  AnswerFurtherQueries();
  return true;
}

std::size_t DoorProcess::WaitFor(std::string_view needle, int timeout_ms, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const std::size_t at = received_.find(needle, from);
    if (at != std::string::npos) return at + needle.size();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return std::string::npos;
    if (!ReadSome(static_cast<int>(left)) && fd_ >= 0) {
      // Nothing more within the deadline, or the door closed its end.
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) {
        return std::string::npos;
      }
    }
  }
}

void DoorProcess::Drain(int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || output_ended_) return;
    ReadSome(static_cast<int>(left));
  }
}

void DoorProcess::Send(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool DoorProcess::AnswerAnsiQuery(int timeout_ms) {
  const std::size_t end = WaitFor("\x1b[6n", timeout_ms);
  if (end == std::string::npos) return false;
  Send("\x1b[1;1R");
  answered_to_ = end;
  AnswerFurtherQueries();
  return true;
}

void DoorProcess::AnswerFurtherQueries() {
  if (answered_to_ == std::string::npos) return;
  for (std::size_t at = received_.find("\x1b[6n", answered_to_); at != std::string::npos;
       at = received_.find("\x1b[6n", answered_to_)) {
    Send("\x1b[1;3R");
    answered_to_ = at + 4;
  }
}

void DoorProcess::HangUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int DoorProcess::Wait(int timeout_ms) {
  if (exited_) return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      // What it sent last: all of it is on its way by now, so a short
      // silence ends the reading where no end of output comes (the pseudo
      // port's slave held here, a program it started keeping the socket).
      while (ReadSome(100)) {
      }
      return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      exited_ = true;
      return -1;
    }
    // Keep the socket drained so the door never blocks on a full buffer.
    if (fd_ >= 0) {
      ReadSome(20);
    } else {
      usleep(20000);
    }
  }
}

long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close_paren + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

int MinuteOfDay() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_hour * 60 + tm.tm_min;
}

std::string HhMm(int minute) {
  minute = (minute % 1440 + 1440) % 1440;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minute / 60, minute % 60);
  return buf;
}

}  // namespace gatehouse::e2e
