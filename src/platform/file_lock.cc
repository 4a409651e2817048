#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace gatehouse {

namespace {

Clock& RealTime() {
  static RealClock clock;
  return clock;
}

// Opens the lock file beside `path`; not valid, with errno set, on failure.
UniqueFd OpenLockFile(const std::string& path) {
  const std::string lock_path = path + ".LCK";
  // The lock file's mode follows the umask, so nodes running as different
  // users of one group can share it; a lock file another user made and this
  // one may only read still locks, since flock needs no write access.
  UniqueFd fd = OpenFd(lock_path, O_RDWR | O_CREAT, 0666);
  if (!fd.valid() && errno == EACCES) fd = OpenFd(lock_path, O_RDONLY);
  return fd;
}

}  // namespace

std::int64_t LockWaitMs() {
  // Nothing a caller sends reaches the door's environment.
  const char* value = std::getenv(kTestLockSecondsVariable);
  if (value == nullptr || value[0] < '0' || value[0] > '9' || value[1] != '\0') return kLockWaitMs;
  return (value[0] - '0') * std::int64_t{1000};
}

FileLock::FileLock(const std::string& path, Clock& clock, std::int64_t wait_ms,
                   const std::function<void()>& between_tries) {
  UniqueFd fd = OpenLockFile(path);
  if (!fd.valid()) {
    error_ = errno;
    return;
  }
  const std::int64_t give_up_at = clock.MonotonicMs() + wait_ms;
  for (;;) {
    if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      fd_ = std::move(fd);
      error_ = 0;
      return;
    }
    if (errno == EINTR) continue;
    error_ = errno;
    const std::int64_t left = give_up_at - clock.MonotonicMs();
    if (errno != EWOULDBLOCK || left <= 0) break;
    if (between_tries) between_tries();
    clock.SleepMs(std::min(left, kLockRetryMs));
  }
}

FileLock::FileLock(const std::string& path) : FileLock(path, RealTime()) {}

}  // namespace gatehouse
