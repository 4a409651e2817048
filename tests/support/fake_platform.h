// Test doubles of the platform: a simulated clock, a scripted caller and a
// scripted local keyboard over the emulated PC screen. Waiting advances the
// simulated clock to the next scripted event, so every timeout of the door
// runs in microseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/pc_screen.h"
#include "platform/platform.h"
#include "platform/transport.h"

namespace gatehouse::testing {

// The caller, as a script of bytes that arrive at given times.
class ScriptedTransport final : public Transport {
 public:
  explicit ScriptedTransport(Clock& clock) : clock_(clock) {}

  // Bytes that arrive at `ms` on the monotonic clock (at once when in the past).
  void At(std::int64_t ms, std::string_view bytes);
  // Bytes that arrive now.
  void Type(std::string_view bytes) { At(clock_.MonotonicMs(), bytes); }
  // The caller hangs up at `ms`.
  void HangUpAt(std::int64_t ms) { hangup_ms_ = ms; }
  void HangUp() { HangUpAt(clock_.MonotonicMs()); }
  // Called with every block of bytes sent to the caller (to answer queries).
  std::function<void(std::string_view)> on_send;

  // Everything sent to the caller so far.
  std::string sent;
  // What Open answers in fossil mode.
  int fossil_answer = kFossilSignature;
  int opens = 0, closes = 0;
  SerialOpenParams last_open;  // what the last Open was asked

  // The time of the next scripted arrival or hang-up, -1 when none.
  std::int64_t NextEventMs() const;
  // The time of the hang-up, -1 when none is scripted.
  std::int64_t HangupMs() const { return open_ ? hangup_ms_ : -1; }

  int Open(const SerialOpenParams& params) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool Send(std::string_view bytes) override;
  int ReadChar() override;
  bool CharWaiting() override;
  bool CarrierLost() override;
  void FlushInput() override;
  int WaitFd() const override { return -1; }
  // The door's word on the caller's character set, kept for tests: bytes
  // are not converted here.
  void SetUtf8(bool on) override { utf8 = on; }
  bool utf8 = false;
  // A window size as a telnet client reports it; 0: none reported.
  bool WindowSize(int& c, int& r) override {
    if (columns == 0) return false;
    c = columns;
    r = rows;
    return true;
  }
  int columns = 0, rows = 0;

 private:
  struct Arrival {
    std::int64_t ms;
    std::string bytes;
  };
  void Deliver();
  Clock& clock_;
  std::deque<Arrival> script_;
  std::string inbox_;  // bytes that have arrived and not been read
  std::int64_t hangup_ms_ = -1;
  bool open_ = false;
};

// The local console: the emulated screen and a script of local keys.
class ScriptedConsole final : public LocalConsole {
 public:
  explicit ScriptedConsole(Clock& clock) : clock_(clock) {}

  // A key ("x", "\r", or "\0" + scan code) pressed at `ms`.
  void KeyAt(std::int64_t ms, std::string_view key);
  void Key(std::string_view key) { KeyAt(clock_.MonotonicMs(), key); }
  std::int64_t NextEventMs() const;
  int presents = 0;

  PcScreen& Screen() override { return screen_; }
  std::string ReadKey() override;
  int WaitFd() const override { return -1; }
  std::int64_t KeyDeadlineMs() const override { return -1; }
  void Present() override { ++presents; }
  void SuspendForShell() override {}
  void ResumeAfterShell() override {}
  bool HasTerminal() const override { return false; }
  // The sysop's shell: counted, and `on_shell` runs in its place (to let
  // time pass or to look at the screen while the shell has the terminal).
  int RunShell() override {
    ++shells;
    if (on_shell) on_shell();
    return shell_status;
  }
  std::function<void()> on_shell;
  int shells = 0;
  int shell_status = 0;

 private:
  struct Press {
    std::int64_t ms;
    std::string key;
  };
  Clock& clock_;
  PcScreen screen_;
  std::deque<Press> keys_;
};

class FakePlatform final : public Platform {
 public:
  explicit FakePlatform(DateTime start = DateTime{1993, 12, 10, 18, 0, 0})
      : clock_(start), transport_(clock_), console_(clock_) {}

  SimClock& sim() { return clock_; }
  ScriptedTransport& caller() { return transport_; }
  ScriptedConsole& local() { return console_; }
  PcScreen& screen() { return console_.Screen(); }

  Clock& clock() override { return clock_; }
  Transport& transport() override { return transport_; }
  LocalConsole& console() override { return console_; }
  // Advances the simulated clock to the next scripted event or the timeout.
  void WaitForInput(std::int64_t timeout_ms) override;
  void WaitForLocalKey(std::int64_t timeout_ms) override;
  // Advances the simulated clock to the timeout or the caller's hang-up.
  void WaitForHangup(std::int64_t timeout_ms) override;
  int waits = 0;

  int DosMajor() const override { return dos_major; }
  int dos_major = 6;
  // No folder of its own unless a test gives one: companion programs come
  // from PATH alone.
  std::string ProgramFolder() const override { return program_folder; }
  std::string program_folder;

 private:
  SimClock clock_;
  ScriptedTransport transport_;
  ScriptedConsole console_;
};

// Milliseconds of a number of seconds, for scripts.
constexpr std::int64_t Sec(double s) { return static_cast<std::int64_t>(s * 1000); }

// The bytes of an ESC sequence written with "\e" as "^[" for readable
// failure messages.
std::string Visible(std::string_view bytes);

}  // namespace gatehouse::testing
