#include "app/add_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "app/box.h"
#include "app/list_file.h"
#include "console/input.h"
#include "base/errors.h"
#include "dropfile/session.h"
#include "platform/file_lock.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/serial.h"
#include "screen/clreol.h"
#include "screen/display.h"

namespace qlist {

using gatehouse::DoorPrint;

namespace {

constexpr int kAppendLocation = 130;
constexpr long kEntryTimeoutSeconds = 120;

// Writes all of `data`; false with errno set on failure.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// What must come before an entry appended to the file of `size` bytes open
// on `fd` so that it starts a line of its own: nothing after a line end; the
// CR LF (or the LF after a CR) that a last line left open by an editor lacks.
std::string_view LineEndOwed(int fd, off_t size) {
  char last = '\n';
  if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1) return "";
  if (last == '\n') return "";
  return last == '\r' ? "\n" : "\r\n";
}

}  // namespace

void AppendListing(const std::string& path, std::string_view entry, int location) {
  // Without the lock file (a read-only folder, say) the append still goes
  // ahead: a single O_APPEND write never tears against another node's.
  const gatehouse::FileLock lock(path);
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) gatehouse::ThrowErrno(errno, location);
  struct stat before {};
  const bool sized = ::fstat(fd, &before) == 0;
  std::string line(sized ? LineEndOwed(fd, before.st_size) : "");
  line += entry;
  line += "\r\n";
  if (!WriteAll(fd, line)) {
    const int error = errno;
    if (sized && ::ftruncate(fd, before.st_size) != 0) {
      // Nothing more can be done; the error below is what the sysop sees.
    }
    ::close(fd);
    gatehouse::ThrowErrno(error, location);
  }
  if (::close(fd) != 0) gatehouse::ThrowErrno(errno, location);
}

void AddListing() {
  gatehouse::DoorCls();
  DoorPrint(LegendText(), {.fore = 2, .row = 2, .col = 10, .newLine = 1});
  DoorPrint("OK, Enter BBS Number and info in below format", {.fore = 6, .row = 12, .col = 12});
  DoorPrint(" ===>>>   Do NOT Use ANY COMMAS!!!!  <<<===", {.fore = 6, .row = 13, .col = 12});
  DoorPrint(kGuideLine, {.fore = 5, .row = 15, .col = 1, .newLine = 1, .center = 1});

  gatehouse::Clock& clock = gatehouse::Plat().clock();
  const std::int64_t asked_ms = clock.MonotonicMs();
  gatehouse::DoorInput({.maxLen = 79,
                        .timeout = kEntryTimeoutSeconds,
                        .echoFore = 15,
                        .autoEnter = 0,
                        .prompt = "",
                        .echo = 1});
  const std::string entry = gatehouse::Session().InputLine;
  // The input yields "-1" when its time ran out; a "-1" typed in time is
  // kept like any other entry.
  const bool timed_out =
      entry == "-1" && clock.MonotonicMs() - asked_ms >= kEntryTimeoutSeconds * 1000;
  if (timed_out) return;

  AppendListing(ListPath(), entry, kAppendLocation);
  gatehouse::SerialFlush();
  gatehouse::RunQuietCommand(std::string(kSortCommand));
}

}  // namespace qlist
