// The lock that keeps the nodes of one board apart when they change a shared
// file (an exclusive flock on "<file>.LCK" beside it, held for the life of
// the object), and the two ways a shared file is written whole or not at
// all: replaced through a temporary file, or appended to in one write.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace gatehouse {

// How long the door and QSORT wait for a lock another holder keeps before
// they give up, and how often they try it meanwhile.
inline constexpr std::int64_t kLockWaitMs = 30000;
inline constexpr std::int64_t kLockRetryMs = 200;

class FileLock {
 public:
  // Takes the lock beside `path` (the Linux path of the file protected; the
  // lock file is created if needed). While another holder keeps it, the lock
  // is tried again every kLockRetryMs for at most `wait_ms` milliseconds on
  // `clock`; `between_tries`, when given, runs before each pause and may end
  // the program by throwing (the lock then not taken).
  FileLock(const std::string& path, Clock& clock, std::int64_t wait_ms = kLockWaitMs,
           const std::function<void()>& between_tries = nullptr);
  // The same on the real clock, with nothing between tries.
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // Why the lock is not held: EWOULDBLOCK when another holder kept it for
  // the whole wait, otherwise the errno of creating or locking the lock file
  // (0 while held).
  int error() const { return error_; }
  bool busy() const { return error_ == EWOULDBLOCK; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Writes `data` to a temporary file beside `path` and renames it over
// `path`, keeping the old file's permission bits (0644 for a new file).
// Returns 0, or the errno of the first failure; on failure (a full disk, a
// file-size limit) nothing changes and no temporary file is left. A hang-up,
// interrupt, terminate or quit signal that comes meanwhile is held until the
// replace is done. The temporary file is named "<name>.gatehouse-XXXXXX" and
// locked by its writer for as long as it exists; stale ones of `path` (left
// by a writer that was killed) are removed first.
int ReplaceFileAtomically(const std::string& path, const std::string& data);

// The same, for contents too large to hold: `write_contents` writes them to
// the temporary file's descriptor and returns 0, or an errno that fails the
// replace.
int ReplaceFileWith(const std::string& path, const std::function<int(int fd)>& write_contents);

// Removes the temporary files of `path` that no living writer holds: those
// that a writer killed in the middle of a replace left beside the file (or
// beside the file a symbolic link at `path` points to). Files of other names,
// and temporary files this user may not open, are left alone.
void RemoveStaleTemporaries(const std::string& path);

// Appends `data` to the file open on `fd` (opened with O_APPEND) in one write.
// A write that fails or falls short is undone: the file is cut back to where
// the write began, unless another writer has appended behind it meanwhile.
// Returns 0, or the errno (ENOSPC for a write that fell short).
int AppendInOneWrite(int fd, std::string_view data);

}  // namespace gatehouse
