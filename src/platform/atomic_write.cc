#include "platform/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/fd.h"

namespace gatehouse {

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

// What a temporary file of the file named `name` is called, up to its six
// random characters.
std::string TemporaryPrefix(std::string_view name) { return std::string(name) + ".gatehouse-"; }

bool IsTemporaryOf(std::string_view entry, std::string_view prefix) {
  if (entry.size() != prefix.size() + 6 || !entry.starts_with(prefix)) return false;
  return std::all_of(
      entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      });
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the temporary file `name` in the folder open on `dir` when no
// writer holds its lock. Taking the lock first means a writer that has just
// made the file finds it gone and makes another; it never loses one it holds.
void RemoveIfStale(int dir, const char* name) {
  const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held {};
  struct stat named {};
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino) {
    unlinkat(dir, name, 0);
  }
  close(fd);
}

// Makes the temporary file for `target` and takes its lock; the descriptor,
// or -1 with errno set. A file that a cleaner took and removed before its
// lock could be had is given up for another.
int MakeLockedTemporary(const std::string& target, std::string& temp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = TemporaryPrefix(target) + "XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);  // O_EXCL, mode 0600
    if (fd < 0) return -1;
    struct stat st {};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    close(fd);
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& path) {
  const std::string target = TargetOf(path);
  const std::string prefix = TemporaryPrefix(BaseNameOf(target));
  DIR* dir = opendir(DirectoryOf(target).c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (IsTemporaryOf(entry->d_name, prefix)) RemoveIfStale(dirfd(dir), entry->d_name);
  }
  closedir(dir);
}

int ReplaceFileAtomically(const std::string& path, const std::string& data) {
  return ReplaceFileWith(path, [&data](int fd) { return WriteAll(fd, data); });
}

int ReplaceFileWith(const std::string& path, const std::function<int(int fd)>& write_contents) {
  const std::string target = TargetOf(path);
  mode_t mode = 0644;
  struct stat old {};
  if (stat(target.c_str(), &old) == 0) mode = old.st_mode & 07777;
  RemoveStaleTemporaries(target);

  // From the temporary file's creation to its rename or removal, a signal
  // that ends the program would leave it behind.
  const EndSignalsHeld held;
  std::string temp;
  const int fd = MakeLockedTemporary(target, temp);
  if (fd < 0) return errno;

  // The descriptor, and with it the temporary file's lock, is kept until the
  // file has its final name: a temporary file nobody holds is stale.
  int err = write_contents(fd);
  if (err == 0 && fchmod(fd, mode) != 0) err = errno;
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (err == 0 && rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temp.c_str());
    close(fd);
    return err;
  }
  close(fd);
  // Make the rename itself durable; a failure here leaves a correct file.
  const int dir = open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

int AppendInOneWrite(int fd, std::string_view data) {
  if (data.empty()) return 0;
  const ssize_t n = WriteSome(fd, data);
  if (n == static_cast<ssize_t>(data.size())) return 0;
  const int error = n < 0 ? errno : ENOSPC;
  if (n > 0) {
    // The write landed at the end of the file: it began n bytes before the
    // offset it left. Cut only when nothing was appended behind it since.
    const off_t end = lseek(fd, 0, SEEK_CUR);
    struct stat st {};
    if (end >= n && fstat(fd, &st) == 0 && st.st_size == end) {
      [[maybe_unused]] const int rc = ftruncate(fd, end - n);
    }
  }
  return error;
}

}  // namespace gatehouse
