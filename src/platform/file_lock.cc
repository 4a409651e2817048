#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace gatehouse {

namespace {

Clock& RealTime() {
  static RealClock clock;
  return clock;
}

// Opens the lock file beside `path`; -1 with errno set on failure.
int OpenLockFile(const std::string& path) {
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
  return fd;
}

}  // namespace

FileLock::FileLock(const std::string& path, Clock& clock, std::int64_t wait_ms,
                   const std::function<void()>& between_tries) {
  const int fd = OpenLockFile(path);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  const std::int64_t give_up_at = clock.MonotonicMs() + wait_ms;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      error_ = 0;
      return;
    }
    if (errno == EINTR) continue;
    error_ = errno;
    const std::int64_t left = give_up_at - clock.MonotonicMs();
    if (errno != EWOULDBLOCK || left <= 0) break;
    if (between_tries) {
      try {
        between_tries();
      } catch (...) {
        close(fd);
        throw;
      }
    }
    clock.SleepMs(std::min(left, kLockRetryMs));
  }
  close(fd);
}

FileLock::FileLock(const std::string& path) : FileLock(path, RealTime()) {}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace gatehouse
