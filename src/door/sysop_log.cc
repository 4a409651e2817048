#include "door/sysop_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "dropfile/session.h"
#include "platform/dos_path.h"
#include "platform/platform.h"

namespace gatehouse {

std::string SysopLogLine(const DateTime& when, int node, std::string_view file,
                         std::string_view reason) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d node %d: ", when.year % 10000,
                when.month % 100, when.day % 100, when.hour % 100, when.minute % 100,
                when.second % 100, node);
  std::string line = stamp;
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
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace gatehouse
