#include "platform/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace gatehouse {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  // Linux frees the descriptor even when close reports EINTR: it is never
  // closed twice.
  const int rc = ::close(Release());
  return rc == 0 ? 0 : errno;
}

UniqueFd OpenFd(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

ssize_t ReadSome(int fd, void* buf, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buf, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t WriteSome(int fd, std::string_view data) {
  ssize_t n;
  do {
    n = ::write(fd, data.data(), data.size());
  } while (n < 0 && errno == EINTR);
  return n;
}

namespace {

// Fills `buf` by calls of `read_at(out, size, done)` (the bytes done so far
// passed along for pread's offset) until `size` bytes or the end.
template <typename ReadAt>
ssize_t Fill(void* buf, std::size_t size, ReadAt read_at) {
  auto* const out = static_cast<char*>(buf);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read_at(out + got, size - got, got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

ssize_t ReadFull(int fd, void* buf, std::size_t size) {
  return Fill(buf, size, [fd](char* at, std::size_t n, std::size_t) { return ::read(fd, at, n); });
}

ssize_t ReadFullAt(int fd, void* buf, std::size_t size, off_t offset) {
  return Fill(buf, size, [fd, offset](char* at, std::size_t n, std::size_t done) {
    return ::pread(fd, at, n, offset + static_cast<off_t>(done));
  });
}

int ReadAll(int fd, std::string& out) {
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ReadFull(fd, buf, sizeof buf);
    if (n < 0) return errno;
    if (n == 0) return 0;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = WriteSome(fd, data);
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int WriteAllAt(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<off_t>(n);
  }
  return 0;
}

}  // namespace gatehouse
