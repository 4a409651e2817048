#include "dropfile/text_format.h"

#include <utility>

#include "base/errors.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

std::string Number(long value, Sign sign) {
  return sign == Sign::kSpace ? WithSignSpace(value) : Decimal(value);
}

}  // namespace

DropText::DropText(std::vector<std::string> lines, bool trim)
    : lines_(std::move(lines)), trim_(trim) {}

const std::string& DropText::Raw(int n) const {
  static const std::string kEmpty;
  if (n < 1 || n > count()) return kEmpty;
  return lines_[static_cast<std::size_t>(n - 1)];
}

std::string DropText::operator[](int n) const { return trim_ ? TrimBlanks(Raw(n)) : Raw(n); }

int DropText::Int(int n) const { return ToInt(Raw(n)); }

Long DropText::LongInt(int n) const { return ToLong(Raw(n)); }

void DropText::Resize(int count) { lines_.resize(static_cast<std::size_t>(count)); }

void DropText::Put(int n, std::string text) {
  if (n > count()) Resize(n);
  lines_[static_cast<std::size_t>(n - 1)] = std::move(text);
}

void PutInt(DropText& text, int n, int value, Sign sign) {
  if (n <= text.count() && text.Int(n) == value) return;
  text.Put(n, Number(value, sign));
}

void PutLong(DropText& text, int n, Long value, Sign sign) {
  if (n <= text.count() && text.LongInt(n) == value) return;
  text.Put(n, Number(value, sign));
}

void PutYesNo(DropText& text, int n, int value) {
  const int as_read = TrimBlanks(text.Raw(n)) == "Y" ? -1 : 0;
  if (n <= text.count() && as_read == value) return;
  text.Put(n, value == -1 ? "Y" : "N");
}

void ReadTextDropFile(const TextFormat& format) {
  DoorSession& s = Session();
  s.DropFileType = format.type;
  CheckDropFile(s.DropFilePath, format.location);
  const DropLines lines(s.DropFilePath, format.max_lines, /*trim=*/false, format.location);
  // Without the caller's time left the file is no drop file the door can
  // run on (empty, or cut off): refused before anything is written.
  if (lines.count() < format.time_line) throw DoorError{err::kInputPastEnd, format.location};
  const DropText text(lines.lines(), format.trim);
  format.read(text, s);
  s.DropFileLines = text.lines();
}

void WriteTextDropFile(const TextFormat& format) {
  if (format.write == nullptr) return;
  DoorSession& s = Session();
  DropText text(s.DropFileLines, format.trim);
  format.write(s, text);
  WriteDropLines(s.DropFilePath, text.lines(), format.location);
}

}  // namespace gatehouse
