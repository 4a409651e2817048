// Descriptors the door owns, and reads and writes on them that an
// interrupting signal does not cut short: each call below is tried again
// after EINTR and after nothing else.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace gatehouse {

// Owns one descriptor (-1: none) and closes it when destroyed or given
// another. Moves hand the descriptor on; copies do not exist.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release();
  // Closes the descriptor held, if any, and holds `fd` instead.
  void Reset(int fd = -1);
  // Closes the descriptor now: 0, or the errno of close (the descriptor is
  // gone either way). For writers that must know their data reached the file.
  int Close();

 private:
  int fd_ = -1;
};

// open(2) with O_CLOEXEC added; not valid, with errno set, on failure.
UniqueFd OpenFd(const std::string& path, int flags, mode_t mode = 0);

// One read(2): the bytes read, 0 at the end, -1 with errno set.
ssize_t ReadSome(int fd, void* buf, std::size_t size);
// One write(2): the bytes written, -1 with errno set.
ssize_t WriteSome(int fd, std::string_view data);

// Reads until `size` bytes or the end of the file (read, or pread from
// `offset`): the bytes read, -1 with errno set.
ssize_t ReadFull(int fd, void* buf, std::size_t size);
ssize_t ReadFullAt(int fd, void* buf, std::size_t size, off_t offset);
// Appends everything from the file's offset to its end to `out`: 0, or the
// errno of the read that failed (what came before it is kept).
int ReadAll(int fd, std::string& out);

// Writes all of `data` (write, or pwrite from `offset`): 0, or the errno of
// the write that failed (EIO for one that took nothing).
int WriteAll(int fd, std::string_view data);
int WriteAllAt(int fd, std::string_view data, off_t offset);

}  // namespace gatehouse
