#include "door/error_trap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/errors.h"
#include "door/sysop_log.h"
#include "dropfile/session.h"
#include "platform/atomic_write.h"
#include "platform/dos_path.h"
#include "platform/fd.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "screen/attributes.h"
#include "screen/big_text.h"
#include "screen/delay.h"
#include "screen/status.h"

namespace gatehouse {

namespace {

// A number as the log writes it: a blank (or the minus sign) before it and
// one blank after it.
std::string LogNumber(int n) {
  return (n < 0 ? "-" : " ") + std::to_string(std::abs(static_cast<long>(n))) + " ";
}

// Appends one line to GHOUSE.ERR in the current directory, in one write or
// not at all (a full disk or a file-size limit leaves no part of a line, and
// no empty log this call made). The log is only ever appended to; false when
// it could not be written (the sysop's log says so).
bool AppendToLog(const std::string& line) {
  const std::string path = ResolveDosPath("GHOUSE.ERR");
  bool created = false;
  UniqueFd log = OpenFd(path, O_WRONLY | O_APPEND);
  if (!log.valid() && errno == ENOENT) {
    log = OpenFd(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0644);
    created = log.valid();
  }
  if (!log.valid()) return false;
  const bool done = AppendInOneWrite(log.get(), line + "\r\n") == 0;
  if (!done && created) {
    struct stat st {};
    if (::fstat(log.get(), &st) == 0 && st.st_size == 0) ::unlink(path.c_str());
  }
  return done;
}

// The trap's line in the sysop's log: the error in words, where its line
// went, and the call it ended.
std::string TrapReason(int code, int location, bool logged) {
  std::string reason = "the door stopped on error # " + std::to_string(code) + " (" +
                       std::string(ErrorMessage(code)) + ") at location " +
                       std::to_string(location) +
                       (logged ? ", logged in GHOUSE.ERR" : "; GHOUSE.ERR could not be written") +
                       "; the drop file was not written back";
  if (Session().UserName.empty()) return reason;
  ComputeTime();
  return EndOfCallText(reason + "; call ended");
}

}  // namespace

std::string ErrorLogLine(int code, int location, const DateTime& when) {
  char date[32];
  std::snprintf(date, sizeof date, "%02d-%02d-%04d AT %02d:%02d:%02d", when.month % 100,
                when.day % 100, when.year % 10000, when.hour % 100, when.minute % 100,
                when.second % 100);
  return "Gatehouse: ERROR # " + LogNumber(code) + " in Line" + LogNumber(location) + " ON " + date;
}

void DoorErrorTrap(int code, int location) {
  // The trap is the end: nothing it does may start a shutdown.
  EnableCarrierLossEvent(false);

  ErrorBanner();
  PcScreen& screen = Plat().console().Screen();
  screen.SetAttr(static_cast<std::uint8_t>(PackAttr(28, 0)));
  screen.Write(ErrorMessage(code));
  screen.SetAttr(static_cast<std::uint8_t>(PackAttr(15, 0)));
  screen.Write("  Aborting.......\r\n");
  DelayOrLocalKey(2);

  const bool logged = AppendToLog(ErrorLogLine(code, location, Plat().clock().Now()));
  SysopLog("", TrapReason(code, location, logged));

  // The caller stays connected and goes back to the board.
  SerialClose();
  throw ProgramEnd{};
}

}  // namespace gatehouse
