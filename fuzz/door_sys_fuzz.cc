// Feeds arbitrary file contents to the text drop-file line reader and to the
// DOOR.SYS reader, then writes the session back with the DOOR.SYS writer and
// reads that file again.
//
// Checks:
//  - the line reader gives the lines of a plain split (LF ends a line, one CR
//    before it goes, ^Z ends the text, a last line without its end counts);
//  - an int conversion is the long one of the same text brought into 16
//    bits;
//  - DoorError is the only way the reader refuses a file;
//  - a file the reader took is written back as one it takes again, and what
//    it reads there is written back unchanged (line 17, the last call date,
//    is reshaped on every read and is left out of that comparison).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "dropfile/getsys.h"
#include "dropfile/putsys.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"
#include "fuzz_platform.h"
#include "platform/platform.h"

namespace gatehouse {
namespace {

using fuzz::ReadWhole;
using fuzz::WriteWhole;

// The path of the drop file, in the scratch directory.
const std::string& DropPath() {
  static const std::string path = fuzz::ScratchDir("door_sys_fuzz") + "/DOOR.SYS";
  return path;
}

// The lines of `text` read the plain way.
std::vector<std::string> PlainLines(std::string_view text, int max_lines, bool trim) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size() && static_cast<int>(lines.size()) < max_lines;) {
    const std::size_t end = text.find('\n', start);
    std::string line(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(trim ? TrimBlanks(line) : line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

void CheckLines(const std::string& path, std::string_view text, int max_lines, bool trim) {
  const DropLines lines(path, max_lines, trim, 0);
  const std::vector<std::string> want = PlainLines(text, max_lines, trim);
  if (lines.count() != static_cast<int>(want.size())) std::abort();
  for (int n = 1; n <= lines.count(); ++n) {
    if (lines[n] != want[static_cast<std::size_t>(n - 1)]) std::abort();
  }
  if (!lines[lines.count() + 1].empty() || !lines[0].empty()) std::abort();
}

// ToInt is ToLong brought into 16 bits: the same value within them, the
// nearer end beyond.
void CheckNumbers(std::string_view text) {
  const Long wide = ToLong(text);
  const int narrow = ToInt(text);
  const Long want = wide < -32768 ? -32768 : wide > 32767 ? 32767 : wide;
  if (narrow != want) std::abort();
}

// Reads the drop file into a fresh session. False when the reader refused it.
bool ReadFresh() {
  ResetSession();
  Session().DropFilePath = DropPath();
  try {
    ReadDropFile(kDoorSys);
  } catch (const DoorError&) {
    return false;
  }
  // The time left as the door computes it at once, no minutes spent.
  DoorSession& s = Session();
  s.TimeLeft = s.StartTimeLeft < 1 ? 0 : s.StartTimeLeft;
  return true;
}

// The lines of what the writer wrote, line 17 blanked.
std::vector<std::string> WrittenLines() {
  WriteDropFile(kDoorSys);
  std::vector<std::string> lines = PlainLines(ReadWhole(DropPath()), 100, false);
  if (lines.size() >= 17) lines[16].clear();
  return lines;
}

}  // namespace
}  // namespace gatehouse

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gatehouse;
  static fuzz::FuzzPlatform platform;
  SetPlatform(&platform);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string& path = DropPath();
  WriteWhole(path, text);

  CheckLines(path, text, 52, true);
  CheckLines(path, text, 1 + static_cast<int>(size % 64), false);
  for (const std::string& line : PlainLines(text, 52, true)) CheckNumbers(line);

  if (!ReadFresh()) return 0;
  const std::vector<std::string> first = WrittenLines();
  if (!ReadFresh()) std::abort();  // the door refuses the file it wrote itself
  if (WrittenLines() != first) std::abort();
  return 0;
}
