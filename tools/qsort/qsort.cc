// QSORT FILE: sorts the lines of a list file in place, in byte order.
//
// Every line is kept with its own line end (CR LF or LF); a last line without
// an end is sorted like the others and written with CR LF. Equal lines keep
// their order. The sort holds the lock that the door's appends take, and
// writes the sorted text to a temporary file that it renames over FILE, so a
// reader sees either the whole old list or the whole new one and an append
// made meanwhile is never lost. FILE is found without regard to case.
//
// Exit status 0 when the file is sorted; otherwise 1 (2 for a wrong command
// line), a message on standard error, and FILE unchanged. A file this user
// may not write is refused, sorted or not, although the folder would let it
// be replaced.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_lock.h"

namespace {

int Fail(const std::string& file, const char* what, int error) {
  std::fprintf(stderr, "QSORT: %s: %s: %s\n", file.c_str(), what, std::strerror(error));
  return 1;
}

// 0 when this user may write the file at `path`, else errno. Opening for
// writing (no truncation, no wait on a FIFO) changes nothing in it.
int CheckWritable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// The whole file, or errno.
int ReadWhole(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

struct Line {
  std::string_view text;  // without its line end
  std::string_view end;   // "\r\n", "\n", or "" for a last line without one
};

std::vector<Line> SplitLines(std::string_view data) {
  std::vector<Line> lines;
  while (!data.empty()) {
    const std::size_t lf = data.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back({data, ""});
      break;
    }
    const std::size_t text_len = lf > 0 && data[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back({data.substr(0, text_len), data.substr(text_len, lf + 1 - text_len)});
    data.remove_prefix(lf + 1);
  }
  return lines;
}

std::string SortedText(std::string_view data) {
  std::vector<Line> lines = SplitLines(data);
  // string_view compares as unsigned bytes.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.text < b.text; });
  std::string out;
  out.reserve(data.size() + 2);
  for (const Line& line : lines) {
    out += line.text;
    out += line.end.empty() ? std::string_view("\r\n") : line.end;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: QSORT FILE\n");
    return 2;
  }
  const std::string file = argv[1];
  const std::string path = gatehouse::ResolveDosPath(file);
  // A file that is missing or may not be written gets no lock file made
  // beside it.
  if (::access(path.c_str(), F_OK) != 0) return Fail(file, "cannot read", errno);
  if (const int error = CheckWritable(path); error != 0) return Fail(file, "cannot write", error);
  const gatehouse::FileLock lock(path);
  if (!lock.held()) return Fail(file, "cannot lock", errno != 0 ? errno : EAGAIN);

  std::string data;
  if (const int error = ReadWhole(path, data); error != 0) return Fail(file, "cannot read", error);
  const std::string sorted = SortedText(data);
  if (sorted == data) return 0;
  if (const int error = gatehouse::ReplaceFileAtomically(path, sorted); error != 0) {
    return Fail(file, "cannot write", error);
  }
  return 0;
}
