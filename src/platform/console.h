// The sysop's local console: the emulated PC screen and the local keyboard.
//
// When the door's own terminal is the sysop's (a LOCAL session, or a direct
// port started with /CONSOLE and standard input on a terminal) the screen is
// mirrored onto it and its keys are read; otherwise the console runs headless
// and all local output still goes to the emulated screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc_screen.h"

namespace gatehouse {

// What the sysop's console tells about a call (`qlist --who`).
struct CallInfo {
  int node = 0;
  std::string caller;
  int time_left = 0;     // minutes
  std::string activity;  // where in the door the caller is
  bool operator==(const CallInfo&) const = default;
};

class LocalConsole {
 public:
  virtual ~LocalConsole() = default;

  virtual PcScreen& Screen() = 0;
  // The next local key: "" when none, one byte, or "\0" + scan code.
  virtual std::string ReadKey() = 0;
  // Descriptor to wait on for local keys, -1 when there is none.
  virtual int WaitFd() const = 0;
  // Milliseconds from now until the keyboard must be looked at again even
  // without new bytes (a held Escape); -1 when never.
  virtual std::int64_t KeyDeadlineMs() const = 0;
  // Brings the real terminal up to date with the emulated screen.
  virtual void Present() = 0;
  // Hands the terminal to an interactive child (the sysop's shell) and takes
  // it back afterwards.
  virtual void SuspendForShell() = 0;
  virtual void ResumeAfterShell() = 0;
  // Runs the sysop's interactive shell on the console's terminal and waits
  // for it, the terminal handed over for the run and taken back after (the
  // screen is drawn whole again at the next Present). Returns the shell's
  // exit status, or -1 when it could not be started or did not exit
  // normally. Without a terminal nothing runs and the answer is -1: the
  // shell never runs on the caller's connection.
  virtual int RunShell() { return -1; }
  // True when there is a real terminal behind the console.
  virtual bool HasTerminal() const = 0;

  // Who is calling on which node and the minutes left. Where the platform
  // serves the console to other terminals, the first description starts
  // serving it (the node names the socket).
  virtual void Describe(int /*node*/, const std::string& /*caller*/, int /*time_left*/) {}
  // Where in the door the caller is, in a few plain words.
  virtual void SetActivity(const std::string& /*activity*/) {}
  virtual std::string Activity() const { return {}; }
};

}  // namespace gatehouse
