#include "console/showfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/errors.h"
#include "base/text.h"
#include "console/prompts.h"
#include "dropfile/session.h"
#include "platform/dos_path.h"
#include "platform/fd.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "screen/clreol.h"
#include "screen/delay.h"
#include "screen/display.h"
#include "screen/file_tests.h"

namespace gatehouse {

namespace {

constexpr int kShowFileLocation = 150;
constexpr int kPageLines = 21;
constexpr std::uint8_t kWhiteOnBlack = 0x0F;

// The file shown; a failing open or read ends in the error trap.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : fd_(OpenFd(path, O_RDONLY)) {
    if (!fd_.valid()) ThrowErrno(errno, kShowFileLocation);
  }
  int fd() const { return fd_.get(); }

  // Up to `size` bytes; 0 at the end of the file.
  std::size_t Read(char* buf, std::size_t size) {
    const ssize_t n = ReadSome(fd_.get(), buf, size);
    if (n < 0) ThrowErrno(errno, kShowFileLocation);
    return static_cast<std::size_t>(n);
  }
  void Rewind() {
    if (::lseek(fd_.get(), 0, SEEK_SET) < 0) ThrowErrno(errno, kShowFileLocation);
  }

 private:
  UniqueFd fd_;
};

// The lines of a file through a fixed window. CR LF, LF and a lone CR each
// end a line; a last line without an end still counts. A line longer than
// the window comes in several pieces, the last of which ends the line.
class LineStream {
 public:
  static constexpr std::size_t kWindow = 64 * 1024;

  explicit LineStream(ReadOnlyFile& file) : file_(file), buf_(new char[kWindow]) {}

  // The next piece; false at the end of the file. The view lasts until the
  // next call.
  bool Next(std::string_view& piece, bool& ends_line) {
    for (;;) {
      if (skip_lf_ && pos_ < len_) {
        skip_lf_ = false;
        if (buf_[pos_] == '\n') ++pos_;
      }
      const char* start = buf_.get() + pos_;
      const std::size_t avail = len_ - pos_;
      const char* end = FindLineEnd(start, avail);
      if (end != nullptr) {
        piece = std::string_view(start, static_cast<std::size_t>(end - start));
        ends_line = true;
        skip_lf_ = *end == '\r';
        pos_ += piece.size() + 1;
        in_line_ = false;
        return true;
      }
      if (eof_) {
        if (avail == 0 && !in_line_) return false;
        piece = std::string_view(start, avail);
        ends_line = true;
        pos_ = len_;
        in_line_ = false;
        return true;
      }
      if (avail == kWindow) {
        piece = std::string_view(start, avail);
        ends_line = false;
        pos_ = len_;
        in_line_ = true;
        return true;
      }
      std::memmove(buf_.get(), start, avail);
      pos_ = 0;
      len_ = avail;
      const std::size_t n = file_.Read(buf_.get() + len_, kWindow - len_);
      len_ += n;
      eof_ = n == 0;
    }
  }

 private:
  static const char* FindLineEnd(const char* p, std::size_t n) {
    for (const char* end = p + n; p < end; ++p) {
      if (*p == '\r' || *p == '\n') return p;
    }
    return nullptr;
  }

  ReadOnlyFile& file_;
  std::unique_ptr<char[]> buf_;
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  bool skip_lf_ = false;  // the last line ended with CR: an LF next belongs to it
  bool in_line_ = false;  // the last piece did not end its line
};

// True when the file moves the cursor itself: ESC followed by "[A", "[B",
// "[C", "[D" or "[S", in either case, without a count. Only the ESCs are
// looked at (memchr), so a file without one is known plain after a pass at
// memory speed, and the first cursor movement ends the search.
bool IsAnimated(ReadOnlyFile& file) {
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kSequence = 3;  // ESC [ letter
  std::unique_ptr<char[]> buf(new char[kChunk + kSequence]);
  std::size_t kept = 0;  // an ESC near the end of the last chunk, and what followed it
  for (;;) {
    const std::size_t n = file.Read(buf.get() + kept, kChunk);
    if (n == 0) return false;
    const char* p = buf.get();
    const char* const end = p + kept + n;
    kept = 0;
    while (const void* found = std::memchr(p, '\x1b', static_cast<std::size_t>(end - p))) {
      const char* esc = static_cast<const char*>(found);
      if (static_cast<std::size_t>(end - esc) < kSequence) {
        kept = static_cast<std::size_t>(end - esc);
        std::memmove(buf.get(), esc, kept);
        break;
      }
      if (esc[1] == '[' && esc[2] != '\0' && std::strchr("ABCDSabcds", esc[2]) != nullptr) {
        return true;
      }
      p = esc + 1;
    }
  }
}

// Sends the whole file in one piece, its line ends dropped.
void ShowAnimated(ReadOnlyFile& file) {
  DoorSession& s = Session();
  std::string joined;
  int lines = 0;
  LineStream stream(file);
  std::string_view piece;
  bool ends_line = false;
  while (stream.Next(piece, ends_line)) {
    joined += piece;
    if (ends_line) ++lines;
  }
  if (s.LocalDisplay == -1) {
    PcScreen& screen = Plat().console().Screen();
    screen.Write(joined);
    screen.Write("\r\n");
  }
  if (s.LocalMode == 0) {
    joined += '\0';
    SerialSend(joined);
  }
  s.CursorRow = lines;
}

// Pages the file, 21 lines a page; the caller may leave at each pause.
void ShowPlain(ReadOnlyFile& file) {
  DoorSession& s = Session();
  PcScreen& screen = Plat().console().Screen();
  LineStream stream(file);
  std::string_view piece;
  bool ends_line = false;
  bool line_start = true;
  int page_count = 1;
  std::string out;
  while (stream.Next(piece, ends_line)) {
    if (s.LocalDisplay == -1) {
      if (line_start) screen.SetAttr(kWhiteOnBlack);
      screen.Write(piece);
      if (ends_line) screen.Write("\r\n");
    }
    if (s.LocalMode == 0) {
      out.assign(piece);
      if (ends_line) {
        out += '\0';
        out += s.CrLf;
      }
      SerialSend(out);
    }
    line_start = ends_line;
    if (!ends_line) continue;
    ++s.CursorRow;
    s.CursorCol = 1;
    if (++page_count == kPageLines + 1) {
      if (PressEnterOrExit()) return;
      page_count = 1;
      DoorCls();
    }
  }
}

}  // namespace

void ShowFile(std::string& fileName, int pauseAtEnd, int mode) {
  fileName = TrimBlanks(fileName);
  const std::string path = fileName.empty() ? std::string() : ResolveDosPath(fileName);
  if (FileCanOpen(path) == 0) {
    DoorNewLine(1);
    DoorPrint("File not found!", {.fore = 12, .beep = 1, .newLine = 1, .center = 1});
    Delay(2);
    return;
  }
  if (mode == 1) {
    DoorCls();
  } else {
    DoorPrint("", {.fore = 15, .row = 1, .col = 1});
  }
  {
    ReadOnlyFile file(path);
    const bool animated = IsAnimated(file);
    file.Rewind();
    if (animated) {
      ShowAnimated(file);
    } else {
      ShowPlain(file);
    }
  }
  if (pauseAtEnd == 1) PressEnter();
}

}  // namespace gatehouse
