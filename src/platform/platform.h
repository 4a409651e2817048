// The one platform object: the clock, the caller's transport and the local
// console, swapped for fakes in tests (in the manner of LevelDB's Env).
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/transport.h"

namespace gatehouse {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Clock& clock() = 0;
  virtual Transport& transport() = 0;
  virtual LocalConsole& console() = 0;

  // Waits until the caller or the local keyboard may have something, or
  // `timeout_ms` has passed, whichever comes first. Presents the local screen
  // and sends the caller's gathered output before it blocks; returns at once
  // when the caller is found gone. Never spins.
  virtual void WaitForInput(std::int64_t timeout_ms) = 0;
  // The same, looking at the local keyboard only (the caller's bytes are
  // left waiting): for the sysop's pauses that a local key ends.
  virtual void WaitForLocalKey(std::int64_t timeout_ms) = 0;
  // Waits `timeout_ms`, or less when the caller hangs up meanwhile (what the
  // caller types is kept for the next input). A caller gone before the wait
  // began, or none at all, leaves a plain wait. Presents the local screen
  // and sends the caller's gathered output before it blocks.
  virtual void WaitForHangup(std::int64_t timeout_ms) = 0;

  // The DOS version the door reports (major, minor).
  virtual int DosMajor() const { return 6; }
  virtual int DosMinor() const { return 22; }

  // The folder of the door's own executable, where its companion programs
  // (QSORT) are looked for first; "" when unknown.
  virtual std::string ProgramFolder() const;
};

// The process-wide platform. SetPlatform does not take ownership.
Platform& Plat();
void SetPlatform(Platform* platform);

}  // namespace gatehouse
