// What the drop-file fuzz targets share: the door without a caller or a
// sysop (a simulated clock, a closed port, a headless console) and a scratch
// directory for the files, in memory where the machine has /dev/shm.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/pc_screen.h"
#include "platform/platform.h"
#include "platform/transport.h"

namespace gatehouse::fuzz {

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
  void WaitForHangup(std::int64_t timeout_ms) override { clock_.Advance(timeout_ms); }

 private:
  SimClock clock_;
  NoCaller transport_;
  Headless console_;
};

// The scratch directory, made on first use and removed when the process
// exits normally; named after `prefix` on that first use.
inline const std::string& ScratchDir(const char* prefix) {
  static std::filesystem::path made;
  static const std::string dir = [prefix] {
    std::error_code ignored;
    const std::string base =
        std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : "/tmp";
    std::string d = base + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(d.data()) == nullptr) std::abort();
    made = d;
    std::atexit([] {
      std::error_code ignored_too;
      std::filesystem::remove_all(made, ignored_too);
    });
    return d;
  }();
  return dir;
}

inline void WriteWhole(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) std::abort();
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

inline std::string ReadWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

}  // namespace gatehouse::fuzz
