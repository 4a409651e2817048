// The lock that keeps the nodes of one board apart when they change a shared
// file: an exclusive flock on "<file>.LCK" beside it, held for the life of
// the object.
#pragma once

#include <functional>
#include <string>

namespace gatehouse {

class FileLock {
 public:
  // Blocks until the lock is held. `path` is the Linux path of the file
  // being protected; the lock file is created beside it if needed.
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // False when the lock file could not be created or locked.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Writes `data` to a temporary file beside `path` and renames it over
// `path`, keeping the old file's permission bits (0644 for a new file).
// Returns 0, or the errno of the first failure; on failure nothing changes.
// A hang-up, interrupt, terminate or quit signal that comes meanwhile is held
// until the replace is done, so it never leaves the temporary file behind.
int ReplaceFileAtomically(const std::string& path, const std::string& data);

// The same, for contents too large to hold: `write_contents` writes them to
// the temporary file's descriptor and returns 0, or an errno that fails the
// replace.
int ReplaceFileWith(const std::string& path, const std::function<int(int fd)>& write_contents);

}  // namespace gatehouse
