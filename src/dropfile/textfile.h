// The rules every text drop file shares: the missing-file check, reading
// lines, converting values, and writing the file back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "dropfile/session.h"

namespace gatehouse {

// A drop file that cannot be opened for reading: error 53 at the reader's
// location, which start-up tells the sysop about on the local screen before
// it goes to the error trap.
struct DropFileUnreadable : DoorError {};

// Returns when `path` can be opened for reading; otherwise throws
// DropFileUnreadable with code 53 at `lineNumber`.
void CheckDropFile(const std::string& path, int lineNumber);

// Up to `max_lines` lines of a text file (LF, CR LF or a last line without
// an end), numbered from 1: lines()[0] is line 1. Missing lines read as "".
// With `trim` each line loses its leading and trailing blanks. A read failure
// goes to the error trap with `location`.
class DropLines {
 public:
  // Opens `path` as a DOS name (case-insensitive, "\" as "/", drive ignored).
  DropLines(const std::string& path, int max_lines, bool trim, int location);
  // Reads from a descriptor the caller keeps open, from its current offset.
  DropLines(int fd, int max_lines, bool trim, int location);
  // Line n (1-based); "" past the end.
  const std::string& operator[](int n) const;
  // The number of lines the file had, at most max_lines.
  int count() const { return static_cast<int>(lines_.size()); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void ReadFrom(int fd, int max_lines, bool trim, int location);
  std::vector<std::string> lines_;
};

// The number at the start of `text` (sign, digits, fraction; blanks inside
// skipped; none gives 0), rounded half to even. A value beyond the field's
// range, 16 bits for an int and 32 bits for a long, takes the nearest value
// in range: a board's "unlimited" stays as large as the field can hold.
int ToInt(std::string_view text);
Long ToLong(std::string_view text);
// The port a drop file names: a text that starts with a digit is that number
// ("1"); otherwise the number after its first three characters ("COM2:"
// gives 2). "COM0", "LOCAL", "KB" and "" give 0.
int PortNumber(std::string_view text);
// "HH:MM" to minutes of the day: the number of the first two characters
// times 60 plus the number of the last two.
int HhMmToMinutes(std::string_view text);
// The current time as "HH:MM", today as "MM-DD-YY", from the platform clock.
std::string TimeNowHhMm();
std::string TodayMmDdYy();

// The port line of a drop file into ComPortText (as read) and ComPort
// (PortNumber); a port outside 1..15 is a call at the board's console:
// ComPort 0 and BaudRate "LOCAL".
void ReadComPort(DoorSession& s, const std::string& text);
// For a session whose source gives no logon time and no count of calls: the
// call began now (LogonTime, LogonMinute) and is the first (TimesOn 1).
void LogonNow(DoorSession& s);
// Decimal without leading space; WithSignSpace puts one blank before a
// number that is not negative.
std::string Decimal(long value);
std::string WithSignSpace(long value);

// Writes `lines`, each ended by CR LF, as the whole new content of the drop
// file `path` (resolved as a DOS name): a temporary file beside it renamed
// over it, its permissions kept. A failure goes to the error trap with its
// code at `location`; the old file is then left as it was.
void WriteDropLines(const std::string& path, const std::vector<std::string>& lines,
                    int location = 0);

}  // namespace gatehouse
