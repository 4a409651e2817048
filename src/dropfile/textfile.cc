#include "dropfile/textfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "base/errors.h"
#include "platform/atomic_write.h"
#include "platform/dos_path.h"
#include "platform/fd.h"
#include "platform/platform.h"

namespace gatehouse {

namespace {

constexpr char kEndOfFile = '\x1a';  // DOS text files may end with ^Z

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the number at the start of `text`, rounded half to even.
// `too_big` is set when the magnitude is beyond any 32-bit value.
std::int64_t RoundedValue(std::string_view text, bool& too_big) {
  constexpr std::int64_t kCap = std::int64_t{1} << 40;
  std::size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  skip_blanks();
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t whole = 0;
  too_big = false;
  for (skip_blanks(); i < text.size() && IsDigit(text[i]); ++i, skip_blanks()) {
    if (whole < kCap)
      whole = whole * 10 + (text[i] - '0');
    else
      too_big = true;
  }
  int first_fraction_digit = -1;
  bool rest_nonzero = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (skip_blanks(); i < text.size() && IsDigit(text[i]); ++i, skip_blanks()) {
      const int d = text[i] - '0';
      if (first_fraction_digit < 0)
        first_fraction_digit = d;
      else if (d != 0)
        rest_nonzero = true;
    }
  }
  if (first_fraction_digit > 5 || (first_fraction_digit == 5 && (rest_nonzero || whole % 2 == 1))) {
    ++whole;
  }
  if (whole >= kCap) too_big = true;
  return negative ? -whole : whole;
}

// The number of `text` in lo..hi: a value outside takes the nearer end.
std::int64_t Saturated(std::string_view text, std::int64_t lo, std::int64_t hi) {
  bool too_big = false;
  const std::int64_t v = RoundedValue(text, too_big);
  if (too_big) return v < 0 ? lo : hi;
  return std::clamp(v, lo, hi);
}

}  // namespace

// The whole path counts: a board's path may be longer than the 79 characters
// of a DOS name that the console's open test looks at.
void CheckDropFile(const std::string& path, int lineNumber) {
  if (OpensForReading(path)) return;
  throw DropFileUnreadable{{err::kFileNotFound, lineNumber}};
}

DropLines::DropLines(const std::string& path, int max_lines, bool trim, int location) {
  const UniqueFd file = OpenFd(ResolveDosPath(path), O_RDONLY);
  if (!file.valid()) ThrowErrno(errno, location);
  ReadFrom(file.get(), max_lines, trim, location);
}

DropLines::DropLines(int fd, int max_lines, bool trim, int location) {
  ReadFrom(fd, max_lines, trim, location);
}

void DropLines::ReadFrom(int fd, int max_lines, bool trim, int location) {
  std::string line;
  bool at_end_of_text = false;
  const auto finish_line = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(trim ? TrimBlanks(line) : line);
    line.clear();
  };
  char buf[4096];
  while (!at_end_of_text && count() < max_lines) {
    const ssize_t n = ReadSome(fd, buf, sizeof buf);
    if (n < 0) ThrowErrno(errno, location);
    if (n == 0) break;
    for (ssize_t k = 0; k < n && count() < max_lines; ++k) {
      if (buf[k] == kEndOfFile) {
        at_end_of_text = true;
        break;
      }
      if (buf[k] == '\n')
        finish_line();
      else
        line += buf[k];
    }
  }
  if (!line.empty() && count() < max_lines) finish_line();
}

const std::string& DropLines::operator[](int n) const {
  static const std::string kEmpty;
  if (n < 1 || n > count()) return kEmpty;
  return lines_[static_cast<std::size_t>(n - 1)];
}

int ToInt(std::string_view text) {
  return static_cast<int>(Saturated(text, std::numeric_limits<std::int16_t>::min(),
                                    std::numeric_limits<std::int16_t>::max()));
}

Long ToLong(std::string_view text) {
  return static_cast<Long>(
      Saturated(text, std::numeric_limits<Long>::min(), std::numeric_limits<Long>::max()));
}

int PortNumber(std::string_view text) {
  if (!text.empty() && IsDigit(text[0])) return ToInt(text);
  return ToInt(text.size() > 3 ? text.substr(3) : std::string_view{});
}

int HhMmToMinutes(std::string_view text) {
  const std::string_view hours = text.substr(0, 2);
  const std::string_view minutes = text.size() > 2 ? text.substr(text.size() - 2) : text;
  return ToInt(hours) * 60 + ToInt(minutes);
}

std::string TimeNowHhMm() {
  const DateTime now = Plat().clock().Now();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
}

std::string TodayMmDdYy() {
  const DateTime now = Plat().clock().Now();
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year);
}

void ReadComPort(DoorSession& s, const std::string& text) {
  s.ComPortText = text;
  s.ComPort = PortNumber(text);
  if (s.ComPort < 1 || s.ComPort > 15) {
    s.ComPort = 0;
    s.BaudRate = "LOCAL";
  }
}

void LogonNow(DoorSession& s) {
  s.LogonTime = TimeNowHhMm();
  s.LogonMinute = HhMmToMinutes(s.LogonTime);
  s.TimesOn = 1;
}

std::string Decimal(long value) { return std::to_string(value); }

std::string WithSignSpace(long value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

void WriteDropLines(const std::string& path, const std::vector<std::string>& lines, int location) {
  std::string data;
  for (const std::string& line : lines) {
    data += line;
    data += "\r\n";
  }
  const int rc = ReplaceFileAtomically(ResolveDosPath(path), data);
  if (rc != 0) ThrowErrno(rc, location);
}

}  // namespace gatehouse
