// The sysop's local console on a real terminal, or headless.
//
// With a terminal, the emulated PC screen is mirrored onto it (the terminal's
// alternate screen, redrawn by frame differences) and its keys are decoded
// into PC key codes; the terminal is in raw mode while the console owns it
// and is put back (settings, normal screen, visible cursor) on destruction
// and for the sysop's shell. When the console ends, the text window's last
// screen is written to the normal screen as plain lines, so that the end of
// the call ("Returning you to DOS", the goodbye) stays in the sysop's terminal
// above the shell prompt. Headless, the emulated screen still takes all
// local output and no key arrives from a terminal of its own.
//
// The terminal shows the screen through a TerminalView, fitted to its size:
// a resize (SIGWINCH) and Ctrl-L draw everything again.
//
// Serving (ServeConsole) the console is also offered on the sysop's console
// socket once the call is described: an attached `qlist --attach` gets the
// same screen and its keys arrive as local keys, after those of the door's
// own terminal.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_server.h"
#include "platform/key_decoder.h"
#include "platform/pc_screen.h"
#include "platform/renderer.h"
#include "platform/terminal_view.h"

namespace gatehouse {

class TerminalConsole final : public LocalConsole {
 public:
  // A headless console.
  explicit TerminalConsole(Clock& clock);
  // A console on the terminal of `in_fd` (keys) and `out_fd` (screen);
  // headless when `in_fd` is not a terminal. The descriptors stay the
  // owner's. The clock times the decoder's Escape timeout.
  TerminalConsole(Clock& clock, int in_fd, int out_fd);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  PcScreen& Screen() override { return screen_; }
  std::string ReadKey() override;
  // The terminal's descriptor; -1 when headless, suspended or hung up.
  int WaitFd() const override;
  // 0 while a decoded key is waiting to be read.
  std::int64_t KeyDeadlineMs() const override;
  void Present() override;
  void SuspendForShell() override;
  void ResumeAfterShell() override;
  // $SHELL (else /bin/sh) on the terminal whose key came last: this
  // console's own, or the attached console's, where that console runs it.
  int RunShell() override;
  bool HasTerminal() const override { return in_fd_ >= 0 && !hung_up_; }
  void Describe(int node, const std::string& caller, int time_left) override;
  void SetActivity(const std::string& activity) override;
  std::string Activity() const override { return info_.activity; }

  // True when a key has been decoded and not read yet.
  bool HasKeyReady() const { return !keys_.empty(); }

  // Serves the console on a socket in `run_dir` from the first Describe on.
  void ServeConsole(const std::string& run_dir);
  // The socket's descriptor to wait on, -1 when none is served.
  int ServerFd() const { return server_ ? server_->WaitFd() : -1; }
  // Lets the socket's server do its work (after a wait found it ready).
  void ServiceServer();
  // The socket served on; "" when none.
  std::string ServerPath() const { return server_ ? server_->path() : std::string(); }

 private:
  void EnterTerminal();
  void LeaveTerminal();
  void WriteOut(std::string_view bytes);
  void ReadAvailable();

  Clock& clock_;
  PcScreen screen_;
  int in_fd_ = -1, out_fd_ = -1;
  termios saved_{};
  bool active_ = false;  // raw mode and alternate screen are on
  bool hung_up_ = false;
  TerminalView view_;
  KeyDecoder decoder_;
  std::deque<std::string> keys_;

  std::string run_dir_;  // where to serve the console; "" for nowhere
  std::unique_ptr<ConsoleServer> server_;
  bool last_key_from_server_ = false;
  CallInfo info_;
};

// The text rows (1 to 23) of `screen` as UTF-8 lines, each ended by CR LF,
// without colours, trailing blanks or the blank rows after the last text.
std::string TextWindowAsLines(const PcScreen& screen);

}  // namespace gatehouse
