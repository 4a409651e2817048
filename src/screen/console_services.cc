#include "screen/console_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/dos_path.h"
#include "platform/platform.h"
#include "platform/serial.h"

namespace gatehouse {

namespace {

constexpr std::uint8_t kFullBlock = 219;
constexpr std::size_t kMaxOpenName = 79;

// The part of a name before its terminating NUL, if it carries one.
std::string UpToNul(const std::string& name, std::size_t limit = std::string::npos) {
  std::string out = name.substr(0, name.find('\0'));
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace

// A count below zero waits nothing: taken as unsigned it would be a wait of
// some eighteen hours. A caller who hangs up meanwhile raises the
// carrier-loss event at once, which ends the call.
void Delay(int seconds) {
  if (seconds <= 0) return;
  Clock& clock = Plat().clock();
  const std::int64_t deadline = clock.MonotonicMs() + static_cast<std::int64_t>(seconds) * 1000;
  SerialWatchCarrier();
  for (;;) {
    const std::int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0) return;
    Plat().WaitForHangup(left);
    SerialWatchCarrier();
  }
}

void DelayOrLocalKey(int seconds) {
  if (seconds <= 0) return;
  Clock& clock = Plat().clock();
  const std::int64_t deadline = clock.MonotonicMs() + static_cast<std::int64_t>(seconds) * 1000;
  for (;;) {
    if (!Plat().console().ReadKey().empty()) return;
    const std::int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0) return;
    Plat().WaitForLocalKey(left);
  }
}

int FileMissing(const std::string& name) {
  const std::string dosName = UpToNul(name);
  if (dosName.empty()) return -1;
  struct stat st {};
  return ::stat(ResolveDosPath(dosName).c_str(), &st) == 0 ? 0 : -1;
}

int FileCanOpen(const std::string& name) {
  const std::string dosName = UpToNul(name, kMaxOpenName);
  if (dosName.empty()) return 0;
  // Non-blocking, so a FIFO under the name cannot hold the door here.
  const int fd = ::open(ResolveDosPath(dosName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  const bool isFile = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return isFile ? -1 : 0;
}

void BigText(const std::string& text, const std::string& fill, int row, int col, int attr) {
  if (text.empty()) return;
  const std::uint8_t ink = fill.empty() ? kFullBlock : static_cast<std::uint8_t>(fill[0]);
  const auto cellAttr = static_cast<std::uint8_t>(attr);
  PcScreen& screen = Plat().console().Screen();
  for (int line = 0; line < 8; ++line) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint8_t bits = FontPattern(static_cast<std::uint8_t>(text[i]))[line];
      for (int bit = 0; bit < 8; ++bit) {
        if (bits & (0x80 >> bit)) {
          screen.PutCell(row + line, col + static_cast<int>(i) * 8 + bit, ink, cellAttr);
        }
      }
    }
  }
}

void CellBefore(int& row, int& col) {
  if (col > 1) {
    --col;
  } else if (row > 1) {
    --row;
    col = PcScreen::kCols;
  }
}

void LocalBackspace(int row, int col) {
  CellBefore(row, col);
  PcScreen& screen = Plat().console().Screen();
  screen.SetCursor(row, col);
  screen.Teletype(' ');
}

void PackAttr(int fore, int back, int& attr) { attr = PackAttr(fore, back); }

int PackAttr(int fore, int back) {
  return (back & 15) * 16 + ((fore & 16) != 0 ? 128 : 0) + (fore & 15);
}

void UnpackAttr(int& fore, int& back, int attr) {
  fore = (attr & 15) + ((attr & 128) != 0 ? 16 : 0);
  back = (attr / 16) & 7;
}

// The emulated screen has one page and no retrace to wait for, so `page`
// and `noWait` change nothing.
void SaveScreen(ScreenCopy& buffer, int /*page*/, int /*noWait*/) {
  const auto& cells = Plat().console().Screen().Cells();
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    buffer[i] = static_cast<std::uint16_t>(cells[i].attr * 256 + cells[i].ch);
  }
}

void DosVersion(int& major, int& minor) {
  major = Plat().DosMajor();
  minor = Plat().DosMinor();
  if (major == 0) major = 1;
}

}  // namespace gatehouse
