// The caller's connection on Linux.
//
// Fossil mode ("/FD"): the caller is on the door's standard input and output,
// set up by the board (a socket, a pipe or a terminal), or on a socket the
// board handed down by its number (SerialOpenParams::handle). Direct mode: a
// serial device, /dev/ttyS<port-1> or the path in the environment variable
// GATEHOUSE_COM<port>.
//
// A socket straight from the caller speaks telnet: a handed-down socket, a
// TCP socket on standard input, or any socket the board says is a telnet
// one. There the door is the telnet server (TelnetServer): it offers
// character mode when the connection is first opened, doubles IAC in what
// it sends and takes CR NUL and CR LF as one Enter. On pipes, terminals and
// other sockets the board did that already, and incoming negotiation is only
// stripped (TelnetFilter).
//
// With SetUtf8 on, the bytes sent are turned from code page 437 into UTF-8
// before the telnet layer, and the caller's UTF-8 after it into code page
// 437.
//
// A terminal is put in raw mode for the call (no echo, no line editing, no
// signal keys, no translation in either direction). A serial device gets its
// previous settings back when it is closed. The caller's terminal on standard
// input/output stays raw from the first Open to destruction, across Close and
// a later Open: the idle re-open closes the port for seconds, and a terminal
// back in cooked mode meanwhile would echo the caller's keys and let a
// Ctrl-C kill the door before it writes the drop file back. Neither Close
// nor destruction hangs up the caller: standard input/output are never
// closed, and a serial device is opened with hang-up-on-close cleared.
//
// The caller's stream goes on across a Close and the next Open: bytes read
// and not yet handed out, and the place in a telnet negotiation, are kept
// for the next Open (only FlushInput discards them), so the idle re-open
// loses no key and never turns the rest of a negotiation into typed text.
//
// Output is gathered and written in batches: when 16 KiB are waiting, and
// whenever the door is about to wait (FlushOutput, called by the platform's
// waits) or closes the port; never a system call per line.
//
// Carrier is lost on end of input, a hang-up (POLLHUP, EIO), a failed write
// (EPIPE, ECONNRESET, EIO), a caller who takes no output for the send
// timeout, SIGHUP or SIGTERM, and, on a device with modem lines, DCD low. A
// device without modem lines (a pseudo-terminal standing in for a port) keeps
// carrier until it hangs up. A device that cannot be opened counts as open
// without carrier.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/telnet.h"
#include "platform/telnet_server.h"
#include "platform/transport.h"

namespace gatehouse {

// The device of COM port `port`: $GATEHOUSE_COM<port> when set and not
// empty, else /dev/ttyS<port-1>.
std::string SerialDevicePath(int port);

class LinuxTransport final : public Transport {
 public:
  // The caller on standard input (0) and output (1) in fossil mode.
  LinuxTransport() : LinuxTransport(0, 1) {}
  // The caller on `in_fd` and `out_fd` in fossil mode. The descriptors stay
  // the owner's: they are never closed here.
  LinuxTransport(int in_fd, int out_fd) : stdio_in_(in_fd), stdio_out_(out_fd) {}
  ~LinuxTransport() override;
  LinuxTransport(const LinuxTransport&) = delete;
  LinuxTransport& operator=(const LinuxTransport&) = delete;

  int Open(const SerialOpenParams& params) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool Send(std::string_view bytes) override;
  bool FlushOutput() override;
  int ReadChar() override;
  bool CharWaiting() override;
  bool CarrierLost() override;
  void FlushInput() override;
  // The descriptor of the caller's bytes while open with carrier, else -1.
  int WaitFd() const override;
  void SetUtf8(bool on) override { utf8_ = on; }
  bool Negotiating() override;
  bool WindowSize(int& columns, int& rows) override;

  // True while open with bytes read and not handed out yet: a wait on
  // WaitFd would not see them.
  bool HasBuffered() const { return open_ && head_ < inbox_.size(); }
  // True while the read-ahead is full: the descriptor's bytes wait in the
  // kernel until the door takes some.
  bool InboxFull() const;

  // For an owner that waits on WaitFd in poll() itself: once a look has
  // found nothing more to read, further looks find nothing until
  // NoteInputReady (the owner's poll reported the descriptor, which the
  // next look then reads without a poll of its own), so the checks between
  // two waits cost no system call. Off by default.
  void set_quiet_between_waits(bool on) {
    quiet_between_waits_ = on;
    input_quiet_ = false;
  }
  void NoteInputReady() {
    input_quiet_ = false;
    reported_ = quiet_between_waits_;
  }

  // How long Send waits for a caller who accepts no bytes at all before it
  // takes the carrier as lost. Every accepted byte starts the wait anew.
  void set_send_timeout_ms(int ms) { send_timeout_ms_ = ms; }

 private:
  // A terminal whose settings are changed while the transport is open.
  struct TtyState {
    int fd = -1;
    termios saved{};
  };

  int OpenFossil(const SerialOpenParams& params);
  int OpenHandle(const SerialOpenParams& params);
  void StartTelnet();
  bool SendWire(std::string_view bytes);
  void OpenDevice(const SerialOpenParams& params);
  bool MakeRaw(int fd, TtyState& state, const SerialOpenParams* device);
  void Restore(TtyState& state);
  void Pump();
  void Take(std::string_view wire);
  std::int64_t WriteSome(std::string_view bytes);
  bool WriteAll(std::string_view bytes);

  const int stdio_in_, stdio_out_;
  int in_fd_ = -1, out_fd_ = -1;
  int device_fd_ = -1;  // owned in direct mode
  bool open_ = false;
  bool lost_ = false;
  bool modem_lines_ = false;
  bool out_is_socket_ = false;
  TtyState in_tty_, out_tty_;
  TelnetFilter telnet_;
  // The telnet server of a socket straight from the caller; kept across a
  // Close and the next Open, like the place in the stream.
  std::unique_ptr<TelnetServer> telnet_server_;
  bool utf8_ = false;
  Utf8ToCp437 utf8_in_;
  std::string inbox_;
  std::size_t head_ = 0;
  bool quiet_between_waits_ = false;
  bool input_quiet_ = false;  // the last look found nothing more to read
  bool reported_ = false;     // the owner's poll found the descriptor ready
  std::string outbox_;        // gathered output, not written yet
  int send_timeout_ms_ = 60000;
};

}  // namespace gatehouse
