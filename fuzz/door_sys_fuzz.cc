// Feeds arbitrary file contents to the text drop-file line reader and to the
// DOOR.SYS reader, then writes the session back with the DOOR.SYS writer and
// reads that file again.
//
// Checks:
//  - the line reader gives the lines of a plain split (LF ends a line, one CR
//    before it goes, ^Z ends the text, a last line without its end counts);
//  - an int and a long conversion of the same text agree;
//  - DoorError is the only way the reader refuses a file;
//  - a file the reader took is written back as one it takes again, and what
//    it reads there is written back unchanged (line 17, the last call date,
//    is reshaped on every read and is left out of that comparison).
//
// The file lives in a scratch directory (in /dev/shm, else /tmp) that the
// target makes on its first input and removes when the process exits
// normally.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "door/errors.h"
#include "dropfile/door_sys.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/pc_screen.h"
#include "platform/platform.h"
#include "platform/transport.h"

namespace gatehouse {
namespace {

// The door without a caller or a sysop: a simulated clock, a closed port and
// a headless console. The readers only ask it for the time of day.
class NoCaller final : public Transport {
 public:
  int Open(const SerialOpenParams&) override { return 0; }
  void Close() override {}
  bool IsOpen() const override { return false; }
  bool Send(std::string_view) override { return false; }
  int ReadChar() override { return -1; }
  bool CharWaiting() override { return false; }
  bool CarrierLost() override { return true; }
  void FlushInput() override {}
  int WaitFd() const override { return -1; }
};

class Headless final : public LocalConsole {
 public:
  PcScreen& Screen() override { return screen_; }
  std::string ReadKey() override { return ""; }
  int WaitFd() const override { return -1; }
  std::int64_t KeyDeadlineMs() const override { return -1; }
  void Present() override {}
  void SuspendForShell() override {}
  void ResumeAfterShell() override {}
  bool HasTerminal() const override { return false; }

 private:
  PcScreen screen_;
};

class FuzzPlatform final : public Platform {
 public:
  Clock& clock() override { return clock_; }
  Transport& transport() override { return transport_; }
  LocalConsole& console() override { return console_; }
  void WaitForInput(std::int64_t timeout_ms) override { clock_.Advance(timeout_ms); }
  void WaitForLocalKey(std::int64_t timeout_ms) override { clock_.Advance(timeout_ms); }

 private:
  SimClock clock_;
  NoCaller transport_;
  Headless console_;
};

std::filesystem::path g_scratch;

// Where the scratch directory goes: memory when the machine has /dev/shm, so
// that the fsync of a write costs nothing, else /tmp.
std::string ScratchBase() {
  std::error_code ignored;
  return std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : "/tmp";
}

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(g_scratch, ignored);
}

// The path of the drop file, in the scratch directory made on first use.
const std::string& DropPath() {
  static const std::string path = [] {
    std::string dir = ScratchBase() + "/door_sys_fuzz-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    g_scratch = dir;
    std::atexit(RemoveScratch);
    return dir + "/DOOR.SYS";
  }();
  return path;
}

void WriteWhole(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) std::abort();
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::string ReadWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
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

// ToInt takes what ToLong takes within 16 bits, with the same value, and
// refuses the rest with an overflow.
void CheckNumbers(std::string_view text) {
  Long wide = 0;
  try {
    wide = ToLong(text, 0);
  } catch (const DoorError& e) {
    if (e.code != err::kOverflow) std::abort();
    try {
      ToInt(text, 0);
    } catch (const DoorError& e2) {
      if (e2.code != err::kOverflow) std::abort();
      return;
    }
    std::abort();
  }
  try {
    if (ToInt(text, 0) != wide) std::abort();
    if (wide < -32768 || wide > 32767) std::abort();
  } catch (const DoorError& e) {
    if (e.code != err::kOverflow || (wide >= -32768 && wide <= 32767)) std::abort();
  }
}

// Reads the drop file into a fresh session. False when the reader refused it.
bool ReadFresh() {
  ResetSession();
  Session().DropFilePath = DropPath();
  try {
    ReadDoorSys();
  } catch (const DoorError&) {
    return false;
  }
  // The time left as the door computes it at once, no minutes spent.
  DoorSession& s = Session();
  s.TimeLeft = s.StartTimeLeft < 1 ? 0 : s.StartTimeLeft;
  return true;
}

// The lines of what WriteDoorSys wrote, line 17 blanked.
std::vector<std::string> WrittenLines() {
  WriteDoorSys();
  std::vector<std::string> lines = PlainLines(ReadWhole(DropPath()), 100, false);
  if (lines.size() >= 17) lines[16].clear();
  return lines;
}

}  // namespace
}  // namespace gatehouse

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gatehouse;
  static FuzzPlatform platform;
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
