// The lock that keeps the nodes of one board apart when they change a shared
// file: an exclusive flock on "<file>.LCK" beside it, held for the life of
// the object.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/fd.h"

namespace gatehouse {

// How long the door and QSORT wait for a lock another holder keeps before
// they give up, and how often they try it meanwhile.
inline constexpr std::int64_t kLockWaitMs = 30000;
inline constexpr std::int64_t kLockRetryMs = 200;

// For the test suite only: one digit in this environment variable is the
// lock's wait in seconds, so that tests of a busy list need not sit through
// the real one. Boards never set it; any other value is ignored, so it can
// only shorten the wait.
inline constexpr const char* kTestLockSecondsVariable = "QLIST_TEST_LOCK_SECONDS";

// kLockWaitMs, or the shorter wait the test suite asked for.
std::int64_t LockWaitMs();

class FileLock {
 public:
  // Takes the lock beside `path` (the Linux path of the file protected; the
  // lock file is created if needed). While another holder keeps it, the lock
  // is tried again every kLockRetryMs for at most `wait_ms` milliseconds on
  // `clock`; `between_tries`, when given, runs before each pause and may end
  // the program by throwing (the lock then not taken).
  FileLock(const std::string& path, Clock& clock, std::int64_t wait_ms = LockWaitMs(),
           const std::function<void()>& between_tries = nullptr);
  // The same on the real clock, with nothing between tries.
  explicit FileLock(const std::string& path);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_.valid(); }
  // Why the lock is not held: EWOULDBLOCK when another holder kept it for
  // the whole wait, otherwise the errno of creating or locking the lock file
  // (0 while held).
  int error() const { return error_; }
  bool busy() const { return error_ == EWOULDBLOCK; }

 private:
  UniqueFd fd_;
  int error_ = 0;
};

}  // namespace gatehouse
