#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/fd.h"

namespace gatehouse {

namespace {

// The child starts with the signal dispositions a program expects: the
// door's ignored SIGPIPE and SIGXFSZ (and SIGINT/SIGQUIT while a shell runs)
// would otherwise be inherited through exec.
void ResetSignalsInChild() {
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGXFSZ}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Writes errno to `report` and ends the child; only async-signal-safe calls.
[[noreturn]] void ChildFailed(int report) {
  const int err = errno;
  ssize_t ignored = write(report, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How often a watched wait for a child looks up from it.
constexpr int kWatchStepMs = 200;

// Waits for `pid` in steps of kWatchStepMs of real time, running
// `while_waiting` between them; an exception from it leaves the child to run
// on by itself.
int WaitWatched(pid_t pid, const std::function<void()>& while_waiting) {
  const UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (!pidfd.valid()) return WaitFor(pid);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    while_waiting();
    pollfd p{pidfd.get(), POLLIN, 0};
    poll(&p, 1, kWatchStepMs);
  }
}

// Forks a child that runs `prepare` and then execs `argv` (a path as it is,
// a name without a slash looked up on PATH). Returns the child's exit status,
// or -1 when it could not be started (fork, the preparation or exec failed:
// reported back through a close-on-exec pipe, the reason in `*start_errno`
// when given) or did not exit normally. `while_waiting`, when given, runs
// between steps of a watched wait for the child.
template <typename Prepare>
int Spawn(const char* const argv[], Prepare prepare,
          const std::function<void()>& while_waiting = nullptr, int* start_errno = nullptr) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    if (start_errno != nullptr) *start_errno = errno;
    return -1;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    if (start_errno != nullptr) *start_errno = errno;
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (pid == 0) {
    close(report[0]);
    ResetSignalsInChild();
    if (!prepare(report[1])) ChildFailed(report[1]);
    // A path runs as the program it names; only a bare name is looked up
    // on PATH (where a file that is no program is handed to the shell).
    if (std::strchr(argv[0], '/') != nullptr) {
      execv(argv[0], const_cast<char* const*>(argv));
    } else {
      execvp(argv[0], const_cast<char* const*>(argv));
    }
    ChildFailed(report[1]);
  }
  close(report[1]);
  int child_errno = 0;
  const ssize_t n = ReadSome(report[0], &child_errno, sizeof child_errno);
  close(report[0]);
  if (n > 0) {
    WaitFor(pid);
    if (start_errno != nullptr) *start_errno = child_errno;
    return -1;
  }
  return while_waiting ? WaitWatched(pid, while_waiting) : WaitFor(pid);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Closes every descriptor but the standard three and the start report,
// whether or not its opener asked for close-on-exec: a child never holds the
// caller's line, the list's lock or the door's open files.
void CloseInheritedDescriptors(int report) {
  for (int fd = 3; fd < report; ++fd) close(fd);
  close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
}

// Prepares a quiet child: standard input and output on /dev/null, standard
// error on `err_fd` (/dev/null too when -1), no other descriptor but the
// start report.
bool QuietStandardFiles(int report, int err_fd = -1) {
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd < 0) return false;
  if (dup2(null_fd, 0) < 0 || dup2(null_fd, 1) < 0) return false;
  if (dup2(err_fd >= 0 ? err_fd : null_fd, 2) < 0) return false;
  CloseInheritedDescriptors(report);
  return true;
}

}  // namespace

int RunQuietCommand(const std::string& command, const std::function<void()>& while_waiting) {
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  return Spawn(
      argv, [](int report) { return QuietStandardFiles(report); }, while_waiting);
}

int RunQuietProgram(const std::vector<std::string>& argv, std::string* errors, int* start_errno,
                    const std::function<void()>& while_waiting) {
  if (argv.empty()) return -1;
  std::vector<const char*> args;
  for (const std::string& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  // The program's standard error goes to an anonymous file read once it has
  // ended: the watched wait never blocks on it, and a chatty program never
  // blocks on a full pipe.
  const int err_fd = errors != nullptr ? memfd_create("qlist-errors", MFD_CLOEXEC) : -1;
  const int status = Spawn(
      args.data(), [err_fd](int report) { return QuietStandardFiles(report, err_fd); },
      while_waiting, start_errno);
  if (err_fd >= 0) {
    char buf[1000];
    const ssize_t n = ReadFullAt(err_fd, buf, sizeof buf, 0);
    if (n > 0) errors->assign(buf, static_cast<std::size_t>(n));
    close(err_fd);
  }
  return status;
}

std::string OwnExecutablePath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string FindCompanionProgram(const std::string& name, const std::string& own_folder,
                                 bool* beside_self) {
  if (beside_self != nullptr) *beside_self = false;
  if (!own_folder.empty()) {
    const std::string beside = own_folder + "/" + name;
    if (IsExecutableFile(beside)) {
      if (beside_self != nullptr) *beside_self = true;
      return beside;
    }
  }
  const char* path = std::getenv("PATH");
  const std::string dirs = path == nullptr ? "" : path;
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    // Only absolute folders: an empty or relative entry would mean the
    // door's working folder, which holds data, never programs.
    const std::string dir = dirs.substr(at, end - at);
    if (!dir.empty() && dir[0] == '/') {
      const std::string candidate = dir + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    at = end + 1;
  }
  return "";
}

int RunInteractiveShell() { return RunInteractiveShell(STDIN_FILENO, STDOUT_FILENO); }

int RunInteractiveShell(int in_fd, int out_fd) {
  // Only an absolute $SHELL is the sysop's shell: a bare name would be
  // looked up on PATH, which may reach into the door's working folder.
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || shell[0] != '/') shell = "/bin/sh";
  const char* argv[] = {shell, nullptr};

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {};
  struct sigaction old_quit {};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  const int status = Spawn(argv, [in_fd, out_fd](int report) {
    // Copies first, so that neither descriptor is overwritten before it is
    // placed; the copies close at exec.
    const int in = fcntl(in_fd, F_DUPFD_CLOEXEC, 3);
    const int out = fcntl(out_fd, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0) return false;
    if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(out, STDERR_FILENO) < 0) {
      return false;
    }
    CloseInheritedDescriptors(report);
    return true;
  });
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return status;
}

}  // namespace gatehouse
