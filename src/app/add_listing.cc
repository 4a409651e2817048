#include "app/add_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/box.h"
#include "app/list_file.h"
#include "base/errors.h"
#include "console/input.h"
#include "console/prompts.h"
#include "console/watch.h"
#include "door/sysop_log.h"
#include "dropfile/session.h"
#include "platform/atomic_write.h"
#include "platform/fd.h"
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

// What must come before an entry appended to the file of `size` bytes open
// on `fd` so that it starts a line of its own: nothing after a line end; the
// CR LF (or the LF after a CR) that a last line left open by an editor lacks.
std::string_view LineEndOwed(int fd, off_t size) {
  char last = '\n';
  if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1) return "";
  if (last == '\n') return "";
  return last == '\r' ? "\n" : "\r\n";
}

// The entry as the sysop's log shows it: control bytes as "?".
std::string Printable(std::string entry) {
  for (char& c : entry) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return entry;
}

// Tells the caller the entry was not added, and the sysop why; the sysop's
// log keeps the entry, so the sysop can add it by hand.
void ListBusy(const std::string& entry) {
  DoorPrint(kListBusyText, {.fore = 12, .row = 18, .col = 1, .newLine = 1, .center = 1});
  gatehouse::SysopLog(gatehouse::LogPath(ListPath()),
                      "another program held the list's lock for " +
                          std::to_string(gatehouse::LockWaitMs() / 1000) +
                          " seconds; the caller's "
                          "listing was not added: " +
                          Printable(entry));
  gatehouse::PressEnter();
}

// The caller learns that the listing is lost; the sysop's log keeps it, so
// the sysop can add it by hand.
void ListingNotSaved(const std::string& entry, const gatehouse::DoorError& error) {
  gatehouse::SysopLog(gatehouse::LogPath(ListPath()),
                      "the caller's new listing could not be saved (" +
                          std::string(gatehouse::ErrorMessage(error.code)) +
                          "; the door's user must be able to write the list): " + Printable(entry));
  DoorPrint(kListNotSavedText, {.fore = 12, .row = 18, .col = 12, .newLine = 1});
  gatehouse::PressEnter();
}

// Sorts the list with QSORT; a sort that cannot run or fails leaves the list
// in the order of adding, and the sysop's log says why.
void SortList() {
  const std::string program = SortProgramPath();
  if (program.empty()) {
    gatehouse::SysopLog(std::string(kSortProgram),
                        "not found beside qlist (" + gatehouse::Plat().ProgramFolder() +
                            ") nor on the PATH; the list stays in the order boards were added");
    return;
  }
  std::string errors;
  int start_errno = 0;
  const int status = gatehouse::RunQuietProgram({program, ListPath()}, &errors, &start_errno,
                                                gatehouse::DoorWatchPass);
  if (status == 0) return;
  std::string reason;
  if (start_errno != 0) {
    reason = std::string("could not be run (") + std::strerror(start_errno) + ")";
  } else if (status < 0) {
    reason = "was stopped before it finished";
  } else {
    reason = "ended with status " + std::to_string(status);
  }
  while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) errors.pop_back();
  for (char& c : errors) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (!errors.empty()) reason += " saying \"" + errors + "\"";
  gatehouse::SysopLog(program, reason + "; the list stays in the order boards were added");
}

}  // namespace

bool AppendListing(const std::string& path, std::string_view entry, int location,
                   gatehouse::Clock& clock, const std::function<void()>& between_tries) {
  // Without the lock file (a read-only folder, say) the append still goes
  // ahead: a single O_APPEND write never tears against another node's.
  const gatehouse::FileLock lock(path, clock, gatehouse::LockWaitMs(), between_tries);
  if (lock.busy()) return false;
  if (lock.held()) gatehouse::RemoveStaleTemporaries(path);
  gatehouse::UniqueFd list = gatehouse::OpenFd(path, O_RDWR | O_APPEND | O_CREAT, 0666);
  if (!list.valid()) gatehouse::ThrowErrno(errno, location);
  struct stat before {};
  const bool sized = ::fstat(list.get(), &before) == 0;
  std::string line(sized ? LineEndOwed(list.get(), before.st_size) : "");
  line += entry;
  line += "\r\n";
  if (const int error = gatehouse::AppendInOneWrite(list.get(), line); error != 0) {
    gatehouse::ThrowErrno(error, location);
  }
  if (const int error = list.Close(); error != 0) gatehouse::ThrowErrno(error, location);
  return true;
}

void AddListing() {
  gatehouse::DoorCls();
  DoorPrint(LegendText(), {.fore = 2, .row = 2, .col = 10, .newLine = 1});
  DoorPrint("OK, Enter BBS Number and info in below format", {.fore = 6, .row = 12, .col = 12});
  DoorPrint(" ===>>>   Do NOT Use ANY COMMAS!!!!  <<<===", {.fore = 6, .row = 13, .col = 12});
  DoorPrint(kGuideLine, {.fore = 5, .row = 15, .col = 1, .newLine = 1, .center = 1});

  const gatehouse::InputResult typed = gatehouse::DoorInput({.maxLen = 79,
                                                             .timeout = kEntryTimeoutSeconds,
                                                             .echoFore = 15,
                                                             .autoEnter = 0,
                                                             .prompt = "",
                                                             .echo = 1});
  // A "-1" typed in time is kept like any other entry.
  if (typed.end == gatehouse::InputEnd::kTimedOut) return;
  const std::string& entry = typed.text;
  gatehouse::Clock& clock = gatehouse::Plat().clock();

  gatehouse::SerialFlush();  // the caller sees the entry taken before any wait
  bool added = false;
  try {
    added = AppendListing(ListPath(), entry, kAppendLocation, clock, gatehouse::DoorWatchPass);
  } catch (const gatehouse::DoorError& error) {
    ListingNotSaved(entry, error);
    return;
  }
  if (!added) {
    ListBusy(entry);
    return;
  }
  SortList();
}

std::string SortProgramPath(bool* beside_door) {
  return gatehouse::FindCompanionProgram(std::string(kSortProgram),
                                         gatehouse::Plat().ProgramFolder(), beside_door);
}

}  // namespace qlist
