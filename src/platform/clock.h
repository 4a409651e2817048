// The clock of the door: wall-clock time of day, today's date, and waiting.
//
// Every timeout of the door is measured with this clock. Tests use SimClock,
// which jumps forward instead of sleeping, so a five-minute limit runs in a
// millisecond.
#pragma once

#include <cstdint>

namespace gatehouse {

struct DateTime {
  int year = 1993, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local wall-clock date and time of day.
  virtual DateTime Now() const = 0;
  // Milliseconds on a clock that never jumps; for deadlines inside a wait.
  virtual std::int64_t MonotonicMs() const = 0;
  // Waits `ms` milliseconds (simulated clocks advance instead).
  virtual void SleepMs(std::int64_t ms) = 0;
};

class RealClock final : public Clock {
 public:
  DateTime Now() const override;
  std::int64_t MonotonicMs() const override;
  void SleepMs(std::int64_t ms) override;
};

// A clock that moves only when told to. Now() follows the calendar across
// midnight and month ends.
class SimClock final : public Clock {
 public:
  explicit SimClock(DateTime start = DateTime{1993, 12, 10, 18, 0, 0});
  DateTime Now() const override;
  std::int64_t MonotonicMs() const override { return ms_; }
  void SleepMs(std::int64_t ms) override { Advance(ms); }

  void Advance(std::int64_t ms) {
    if (ms > 0) ms_ += ms;
  }
  // Moves the calendar so that Now() == `when` (a valid date-time). The
  // monotonic milliseconds never go back: they stay, or move forward by less
  // than a second so that their millisecond part matches `when`.
  void Set(DateTime when);

 private:
  std::int64_t start_epoch_s_ = 0;  // the start as seconds of a proleptic calendar
  std::int64_t ms_ = 0;             // milliseconds since the start
};

// Seconds since midnight of a time of day.
inline std::int32_t SecondsOfDay(const DateTime& t) {
  return t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace gatehouse
