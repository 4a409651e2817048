#include "qsort/list_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_lock.h"

namespace listsort {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// A line's text: without its LF and one CR before that. A last line without
// an LF is all text.
std::string_view TextOf(std::string_view line) {
  if (line.empty() || line.back() != '\n') return line;
  line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The last line of a region of whole lines.
std::string_view LastLine(std::string_view region) {
  if (region.size() < 2) return region;
  const std::size_t lf = region.rfind('\n', region.size() - 2);
  return lf == std::string_view::npos ? region : region.substr(lf + 1);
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

void StableSortLines(std::vector<Line>& lines) {
  // string_view compares as unsigned bytes.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.text < b.text; });
}

// Reads up to `size` bytes; fewer only at the end of the file. -1 with errno.
ssize_t ReadFull(int fd, char* buf, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buf + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

int ReadWhole(int fd, std::string& out) {
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ReadFull(fd, buf, sizeof buf);
    if (n < 0) return errno;
    if (n == 0) return 0;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

// A file's lines through a window that grows only for a line longer than it.
class LineReader {
 public:
  LineReader(int fd, std::size_t window) : fd_(fd), buf_(std::max<std::size_t>(window, 1)) {}

  // The next line with its end, or false at the end of the file (or on a
  // read failure: error()). The view lasts until the next call.
  bool Next(std::string_view& line) {
    for (;;) {
      const char* start = buf_.data() + pos_;
      const void* lf = std::memchr(start, '\n', len_ - pos_);
      if (lf != nullptr) {
        const std::size_t size = static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
        return Take(line, size);
      }
      if (eof_) return pos_ < len_ && Take(line, len_ - pos_);
      if (!Fill()) return false;
    }
  }
  // The file offset where the last line handed out starts.
  std::size_t line_offset() const { return line_offset_; }
  int error() const { return error_; }

 private:
  bool Take(std::string_view& line, std::size_t size) {
    line = std::string_view(buf_.data() + pos_, size);
    line_offset_ = base_ + pos_;
    pos_ += size;
    return true;
  }

  bool Fill() {
    std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
    base_ += pos_;
    len_ -= pos_;
    pos_ = 0;
    if (len_ == buf_.size()) buf_.resize(buf_.size() * 2);
    const ssize_t n = ReadFull(fd_, buf_.data() + len_, buf_.size() - len_);
    if (n < 0) {
      error_ = errno;
      return false;
    }
    len_ += static_cast<std::size_t>(n);
    eof_ = len_ < buf_.size();
    return true;
  }

  const int fd_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, len_ = 0;
  std::size_t base_ = 0;  // file offset of buf_[0]
  std::size_t line_offset_ = 0;
  bool eof_ = false;
  int error_ = 0;
};

// What one pass over the file found: where its sorted front ends, and
// whether its last line has no end.
struct Shape {
  std::size_t sorted_end = 0;  // offset of the first line below its predecessor
  std::size_t size = 0;        // meaningful when the whole file is sorted
  bool unended = false;
  bool sorted = true;
};

int ScanShape(int fd, std::size_t window, Shape& shape) {
  LineReader reader(fd, window);
  std::string previous;
  std::string_view line;
  bool first = true;
  while (reader.Next(line)) {
    const std::string_view text = TextOf(line);
    if (!first && text < std::string_view(previous)) {
      shape.sorted = false;
      shape.sorted_end = reader.line_offset();
      return 0;
    }
    previous.assign(text);
    first = false;
    shape.size = reader.line_offset() + line.size();
    shape.unended = line.back() != '\n';
  }
  shape.sorted_end = shape.size;
  return reader.error();
}

// Output gathered into writes of about a window.
class Writer {
 public:
  Writer(int fd, std::size_t window) : fd_(fd), window_(std::max<std::size_t>(window, 1)) {
    buf_.reserve(window_);
  }
  void Put(std::string_view bytes) {
    if (error_ != 0) return;
    if (buf_.size() + bytes.size() > window_) Flush();
    if (bytes.size() >= window_) {
      WriteOut(bytes);
    } else {
      buf_.append(bytes);
    }
  }
  void PutLine(const Line& line) {
    Put(line.text);
    Put(line.end.empty() ? kCrLf : line.end);
  }
  // 0, or the errno of the first failed write.
  int Finish() {
    Flush();
    return error_;
  }

 private:
  void Flush() {
    WriteOut(buf_);
    buf_.clear();
  }
  void WriteOut(std::string_view bytes) {
    while (error_ == 0 && !bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno != EINTR) error_ = errno;
        continue;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  const int fd_;
  const std::size_t window_;
  std::string buf_;
  int error_ = 0;
};

// Copies the sorted front [0, sorted_end) of `in` to `out`, the sorted
// `tail` merged in: a tail line goes before the first front line whose text
// is greater than its own, so equal lines keep their order. Whole windows
// that end below the next tail line go out unread line by line.
int MergeInto(int in, std::size_t sorted_end, const std::vector<Line>& tail, std::size_t window,
              Writer& out) {
  std::vector<char> buf(std::max<std::size_t>(window, 1));
  std::size_t kept = 0, offset = 0, next = 0;
  auto put_region = [&](std::string_view region) {
    const bool unended = region.back() != '\n';
    if (next == tail.size() || !(tail[next].text < TextOf(LastLine(region)))) {
      out.Put(region);
    } else {
      while (!region.empty()) {
        const std::size_t lf = region.find('\n');
        const std::size_t size = lf == std::string_view::npos ? region.size() : lf + 1;
        const std::string_view line = region.substr(0, size);
        const std::string_view text = TextOf(line);
        while (next < tail.size() && tail[next].text < text) out.PutLine(tail[next++]);
        out.Put(line);
        region.remove_prefix(size);
      }
    }
    if (unended) out.Put(kCrLf);
  };
  while (offset < sorted_end) {
    if (kept == buf.size()) buf.resize(buf.size() * 2);
    const ssize_t n = ReadFull(in, buf.data() + kept, std::min(buf.size() - kept, sorted_end - offset));
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the file shrank under the lock
    offset += static_cast<std::size_t>(n);
    const std::size_t len = kept + static_cast<std::size_t>(n);
    std::size_t done = len;
    if (offset < sorted_end) {
      const void* lf = memrchr(buf.data(), '\n', len);
      done = lf == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(lf) - buf.data()) + 1;
    }
    if (done > 0) put_region(std::string_view(buf.data(), done));
    kept = len - done;
    std::memmove(buf.data(), buf.data() + done, kept);
  }
  while (next < tail.size()) out.PutLine(tail[next++]);
  return out.Finish();
}

// The lines from `from` to the end of the file, when they are no more than
// `limit` bytes.
int ReadTail(int fd, std::size_t from, std::size_t limit, std::string& tail, bool& fits) {
  if (::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) return errno;
  tail.resize(limit + 1);
  const ssize_t n = ReadFull(fd, tail.data(), tail.size());
  if (n < 0) return errno;
  tail.resize(static_cast<std::size_t>(n));
  fits = tail.size() <= limit;
  return 0;
}

int SortWhole(int fd, const std::string& path) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
  std::string data;
  if (const int error = ReadWhole(fd, data); error != 0) return error;
  std::string sorted = SortedText(data);
  if (sorted == data) return 0;
  data = std::string();
  return gatehouse::ReplaceFileAtomically(path, sorted);
}

class InputFile {
 public:
  explicit InputFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }

 private:
  const int fd_;
};

}  // namespace

std::string SortedText(std::string_view data) {
  std::vector<Line> lines = SplitLines(data);
  StableSortLines(lines);
  std::string out;
  out.reserve(data.size() + 2);
  for (const Line& line : lines) {
    out += line.text;
    out += line.end.empty() ? kCrLf : line.end;
  }
  return out;
}

int SortListFile(const std::string& path, const SortLimits& limits) {
  const InputFile in(path);
  if (in.fd() < 0) return errno;
  posix_fadvise(in.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
  Shape shape;
  if (const int error = ScanShape(in.fd(), limits.window, shape); error != 0) return error;
  if (shape.sorted && !shape.unended) return 0;

  std::string tail_text;
  if (!shape.sorted) {
    bool fits = false;
    const int error = ReadTail(in.fd(), shape.sorted_end, limits.tail_limit, tail_text, fits);
    if (error != 0) return error;
    if (!fits) return SortWhole(in.fd(), path);
  }
  std::vector<Line> tail = SplitLines(tail_text);
  StableSortLines(tail);
  if (::lseek(in.fd(), 0, SEEK_SET) < 0) return errno;
  return gatehouse::ReplaceFileWith(path, [&](int out_fd) {
    Writer out(out_fd, limits.window);
    return MergeInto(in.fd(), shape.sorted_end, tail, limits.window, out);
  });
}

}  // namespace listsort
