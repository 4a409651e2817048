#include "door/sysop_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/text.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"
#include "platform/atomic_write.h"
#include "platform/dos_path.h"
#include "platform/fd.h"
#include "platform/platform.h"

namespace gatehouse {

namespace {

bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Standard error is open and is neither the caller's connection nor the
// sysop's terminal (with /FD both are standard input/output; a console drawn
// on the door's terminal is there too).
bool StderrIsOurOwn() {
  struct stat st {};
  if (::fstat(STDERR_FILENO, &st) != 0) return false;
  return !SameFile(STDERR_FILENO, STDIN_FILENO) && !SameFile(STDERR_FILENO, STDOUT_FILENO);
}

}  // namespace

std::string SysopLogLine(const DateTime& when, int node, std::string_view file,
                         std::string_view reason) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d node ", when.year % 10000,
                when.month % 100, when.day % 100, when.hour % 100, when.minute % 100,
                when.second % 100);
  std::string line = stamp;
  line += node > 0 ? std::to_string(node) : "?";
  line += ": ";
  if (!file.empty()) {
    line += file;
    line += ": ";
  }
  line += reason;
  return line;
}

void SysopLog(std::string_view file, std::string_view reason) {
  const std::string line =
      SysopLogLine(Plat().clock().Now(), Session().NodeNumber, file, reason) + "\n";
  const std::string path = ResolveDosPath("QLIST.LOG");
  if (const UniqueFd log = OpenFd(path, O_WRONLY | O_APPEND | O_CREAT, 0644); log.valid()) {
    // A full disk leaves no part of a line: the next line starts clean.
    if (AppendInOneWrite(log.get(), line) == 0) return;
  }
  if (StderrIsOurOwn()) WriteAll(STDERR_FILENO, "qlist: " + line);
}

std::string LogPath(std::string_view path) {
  if (path.empty() || path[0] == '/') return std::string(path);
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return std::string(path);
  return std::string(cwd) + "/" + std::string(path);
}

std::string EndOfCallText(std::string_view what) {
  const DoorSession& s = Session();
  return std::string(what) + ": " + TrimBlanks(s.UserName) + ", " + std::to_string(s.DoorMinutes) +
         " minutes used, " + std::to_string(s.TimeLeft) + " left";
}

}  // namespace gatehouse
