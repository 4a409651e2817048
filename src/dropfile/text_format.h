// The text drop files: one loop reads any of them into the session and
// writes it back, and each format gives only its layout as a TextFormat.
//
// What the board wrote goes back as it wrote it. The lines read are kept in
// the session (DropFileLines) from start-up to write-back; the writer starts
// from them and overwrites only the lines whose values the door manages (the
// time left, the minutes used, what the sysop keys change, and the values
// the format's writer reshapes). A managed value the door did not change
// leaves its line as read, so trailing blanks, leading zeros and a board's
// "unlimited" survive the call.
#pragma once

#include <string>
#include <vector>

#include "dropfile/session.h"

namespace gatehouse {

// A text drop file's lines as the board wrote them, line ends removed.
// Lines are numbered from 1; a line the file does not have reads as "".
class DropText {
 public:
  // `trim`: values are read with the blanks at both ends removed.
  DropText(std::vector<std::string> lines, bool trim);

  int count() const { return static_cast<int>(lines_.size()); }
  const std::vector<std::string>& lines() const { return lines_; }
  // Line n exactly as read.
  const std::string& Raw(int n) const;
  // The value of line n: as read, or trimmed when the format trims.
  std::string operator[](int n) const;
  // The number of line n, in the range of an int or a long field.
  int Int(int n) const;
  Long LongInt(int n) const;

  // The file written back holds `count` lines: cut, or filled with empty ones.
  void Resize(int count);
  // Line n becomes `text`; the file grows to hold it.
  void Put(int n, std::string text);

 private:
  std::vector<std::string> lines_;
  bool trim_;
};

// How a managed number goes back: plain decimal, or with one blank before a
// value that is not negative.
enum class Sign { kPlain, kSpace };

// Line n keeps its text while it still reads as `value`; otherwise it
// becomes `value` in decimal.
void PutInt(DropText& text, int n, int value, Sign sign = Sign::kPlain);
void PutLong(DropText& text, int n, Long value, Sign sign = Sign::kPlain);
// A flag(-1) kept as "Y" (on) or anything else (off): the line keeps its
// text while it reads as `value`; otherwise it becomes "Y" or "N".
void PutYesNo(DropText& text, int n, int value);

// The layout of one text format.
struct TextFormat {
  DropFormat type;
  int location;   // the reader's number in the error log
  int max_lines;  // lines read; any after them are ignored and not written back
  // The line that holds the caller's time left: a file that ends before it
  // is refused with "Input Past End" and left as it was.
  int time_line;
  bool trim;  // values are trimmed of blanks (all formats but TRIBBS.SYS)
  // Sets the session's values from the file's lines. May refuse the file
  // with a DoorError.
  void (*read)(const DropText& text, DoorSession& s);
  // Turns the lines as read into the lines written back: the format's count
  // of lines and the managed lines from the session. nullptr: the format is
  // never written back.
  void (*write)(const DoorSession& s, DropText& text);
};

// Sets DropFileType, checks that DropFilePath opens (CheckDropFile), reads
// its lines, refuses a file that ends before the time-left line (DoorError
// 62 at the format's location), keeps the lines in DropFileLines and runs
// the format's reader.
void ReadTextDropFile(const TextFormat& format);

// Writes DropFileLines back to DropFilePath through the format's writer, as
// one new file replacing the old (WriteDropLines). A format without a writer
// writes nothing.
void WriteTextDropFile(const TextFormat& format);

}  // namespace gatehouse
