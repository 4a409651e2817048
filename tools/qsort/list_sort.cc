#include "qsort/list_sort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/atomic_write.h"
#include "platform/fd.h"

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

struct Line {
  std::string_view text;  // without its line end
  std::string_view end;   // "\r\n", "\n", or "" for a last line without one
};

std::vector<Line> SplitLines(std::string_view data) {
  std::vector<Line> lines;
  while (!data.empty()) {
    const std::size_t lf = data.find('\n');
    const std::string_view line = data.substr(0, lf == std::string_view::npos ? lf : lf + 1);
    const std::string_view text = TextOf(line);
    lines.push_back({text, line.substr(text.size())});
    data.remove_prefix(line.size());
  }
  return lines;
}

void StableSortLines(std::vector<Line>& lines) {
  // string_view compares as unsigned bytes.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.text < b.text; });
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
    const ssize_t n = gatehouse::ReadFull(fd_, buf_.data() + len_, buf_.size() - len_);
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

// True when the lines of the file, read through a window, are in order;
// false with `error` set on a read failure.
bool IsSortedFile(int fd, std::size_t window, int& error) {
  LineReader reader(fd, window);
  std::string previous;
  std::string_view line;
  bool first = true;
  while (reader.Next(line)) {
    const std::string_view text = TextOf(line);
    if (!first && text < std::string_view(previous)) return false;
    previous.assign(text);
    first = false;
  }
  error = reader.error();
  return error == 0;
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
    if (error_ == 0) error_ = gatehouse::WriteAll(fd_, bytes);
  }

  const int fd_;
  const std::size_t window_;
  std::string buf_;
  int error_ = 0;
};

// Copies the front [0, sorted_end) of `in` to `out`, the sorted `tail`
// merged in: a tail line goes before the first front line whose text is
// greater than its own, so equal lines keep their order. Every front line is
// checked against the one before it on the way: a front that is not in
// order sets `unsorted` and stops the copy (returning ECANCELED).
int MergeInto(int in, std::size_t sorted_end, const std::vector<Line>& tail, std::size_t window,
              Writer& out, bool& unsorted) {
  std::vector<char> buf(std::max<std::size_t>(window, 1));
  std::size_t kept = 0, offset = 0, next = 0;
  std::string previous;  // the text of the last line of the region before
  bool first = true;
  // A region of whole lines (the last one perhaps without its end, at the
  // end of the front).
  auto put_region = [&](std::string_view region) {
    const bool unended = region.back() != '\n';
    std::string_view before = previous;
    const char* run = region.data();  // front lines not written yet
    for (std::size_t at = 0; at < region.size();) {
      const void* lf = std::memchr(region.data() + at, '\n', region.size() - at);
      const std::size_t size =
          lf == nullptr
              ? region.size() - at
              : static_cast<std::size_t>(static_cast<const char*>(lf) - region.data()) + 1 - at;
      const std::string_view text = TextOf(region.substr(at, size));
      if (!first && text < before) {
        unsorted = true;
        return;
      }
      first = false;
      if (next < tail.size() && tail[next].text < text) {
        out.Put(std::string_view(run, static_cast<std::size_t>(region.data() + at - run)));
        run = region.data() + at;
        while (next < tail.size() && tail[next].text < text) out.PutLine(tail[next++]);
      }
      before = text;
      at += size;
    }
    out.Put(std::string_view(run, static_cast<std::size_t>(region.data() + region.size() - run)));
    if (unended) out.Put(kCrLf);
    previous.assign(before);
  };
  while (offset < sorted_end) {
    if (kept == buf.size()) buf.resize(buf.size() * 2);
    const ssize_t n = gatehouse::ReadFull(in, buf.data() + kept,
                                          std::min(buf.size() - kept, sorted_end - offset));
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the file shrank under the lock
    offset += static_cast<std::size_t>(n);
    const std::size_t len = kept + static_cast<std::size_t>(n);
    std::size_t done = len;
    if (offset < sorted_end) {
      const void* lf = memrchr(buf.data(), '\n', len);
      done = lf == nullptr
                 ? 0
                 : static_cast<std::size_t>(static_cast<const char*>(lf) - buf.data()) + 1;
    }
    if (done > 0) put_region(std::string_view(buf.data(), done));
    if (unsorted) return ECANCELED;
    kept = len - done;
    std::memmove(buf.data(), buf.data() + done, kept);
  }
  while (next < tail.size()) out.PutLine(tail[next++]);
  return out.Finish();
}

// The lines appended out of order at the end of a list: found in its last
// `limit` bytes as the lines from the first one that is below the line
// before it. Whether the lines before them are in order is not known here.
struct Tail {
  bool found = false;
  std::size_t start = 0;  // file offset of the first appended line
  std::string text;       // the appended lines
  bool unended = false;   // the file's last line has no end
};

int FindTail(int fd, std::size_t size, std::size_t limit, Tail& tail) {
  if (size == 0) return 0;
  const std::size_t from = size > limit ? size - limit : 0;
  std::string block(size - from, '\0');
  const ssize_t got =
      gatehouse::ReadFullAt(fd, block.data(), block.size(), static_cast<off_t>(from));
  if (got < 0) return errno;
  if (static_cast<std::size_t>(got) < block.size()) return EIO;  // the file shrank under the lock
  tail.unended = block.back() != '\n';
  std::string_view rest = block;
  if (from > 0) {  // the block begins inside a line: from the next one on
    const std::size_t lf = rest.find('\n');
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  }
  std::string_view before;
  bool first = true;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    const std::size_t line_size = lf == std::string_view::npos ? rest.size() : lf + 1;
    const std::string_view text = TextOf(rest.substr(0, line_size));
    if (!first && text < before) {
      tail.found = true;
      tail.start = size - rest.size();
      tail.text.assign(rest);
      return 0;
    }
    before = text;
    first = false;
    rest.remove_prefix(line_size);
  }
  return 0;
}

int SortWhole(int fd, const std::string& path) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
  std::string data;
  if (const int error = gatehouse::ReadAll(fd, data); error != 0) return error;
  std::string sorted = SortedText(data);
  if (sorted == data) return 0;
  data = std::string();
  return gatehouse::ReplaceFileAtomically(path, sorted);
}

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
  const gatehouse::UniqueFd file = gatehouse::OpenFd(path, O_RDONLY);
  if (!file.valid()) return errno;
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return errno;
  posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  Tail tail;
  if (const int error =
          FindTail(file.get(), static_cast<std::size_t>(st.st_size), limits.tail_limit, tail);
      error != 0) {
    return error;
  }
  if (!tail.found && !tail.unended) {
    // Nothing appended out of order: a list in order is left as it is.
    int error = 0;
    if (IsSortedFile(file.get(), limits.window, error)) return 0;
    return error != 0 ? error : SortWhole(file.get(), path);
  }
  std::vector<Line> lines = SplitLines(tail.text);
  StableSortLines(lines);
  const std::size_t front_end = tail.found ? tail.start : static_cast<std::size_t>(st.st_size);
  bool unsorted = false;
  const int error = gatehouse::ReplaceFileWith(path, [&](int out_fd) {
    Writer out(out_fd, limits.window);
    return MergeInto(file.get(), front_end, lines, limits.window, out, unsorted);
  });
  if (unsorted) return SortWhole(file.get(), path);
  return error;
}

}  // namespace listsort
