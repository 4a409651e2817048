#include "platform/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace gatehouse {

FileLock::FileLock(const std::string& path) {
  const std::string lock_path = path + ".LCK";
  // The lock file's mode follows the umask, so nodes running as different
  // users of one group can share it; a lock file another user made and this
  // one may only read still locks, since flock needs no write access.
  int fd;
  do {
    fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == EACCES) {
    do {
      fd = open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) return;
  int rc;
  do {
    rc = flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

namespace {

// The file a write through `path` lands in: a symbolic link is followed, so
// that the sysop's link keeps pointing at the replaced file.
std::string TargetOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string target(real);
  std::free(real);
  return target;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Holds back the signals that ask a program to end (a hang-up, an interrupt,
// a request to terminate or quit) for the life of the object; one that came
// meanwhile is taken when it ends.
class EndSignalsHeld {
 public:
  EndSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~EndSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

int ReplaceFileAtomically(const std::string& path, const std::string& data) {
  return ReplaceFileWith(path, [&data](int fd) { return WriteAll(fd, data); });
}

int ReplaceFileWith(const std::string& path, const std::function<int(int fd)>& write_contents) {
  const std::string target = TargetOf(path);
  mode_t mode = 0644;
  struct stat old {};
  if (stat(target.c_str(), &old) == 0) mode = old.st_mode & 07777;

  // From the temporary file's creation to its rename or removal, a signal
  // that ends the program would leave it behind.
  const EndSignalsHeld held;
  std::string temp = target + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);  // O_EXCL, mode 0600
  if (fd < 0) return errno;

  int err = write_contents(fd);
  if (err == 0 && fchmod(fd, mode) != 0) err = errno;
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err == 0 && rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temp.c_str());
    return err;
  }
  // Make the rename itself durable; a failure here leaves a correct file.
  const int dir = open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

}  // namespace gatehouse
