// The platform of a real run: the wall clock, the caller's connection (the
// standard input/output of "/FD" or a serial device) and the sysop's
// terminal.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace gatehouse {

struct RealPlatformOptions {
  // Mirror the local screen onto the door's own terminal (standard input
  // and output) and read the sysop's keys from it. False: headless console.
  bool console_on_terminal = false;
  // Serve the console on a socket in this run folder (see
  // console_protocol.h) once the call is described; "" serves none.
  std::string console_run_dir;
};

class RealPlatform final : public Platform {
 public:
  explicit RealPlatform(const RealPlatformOptions& options);
  ~RealPlatform() override;  // restores every terminal it changed

  Clock& clock() override;
  Transport& transport() override;
  LocalConsole& console() override;
  void WaitForInput(std::int64_t timeout_ms) override;
  void WaitForLocalKey(std::int64_t timeout_ms) override;
  void WaitForHangup(std::int64_t timeout_ms) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gatehouse
