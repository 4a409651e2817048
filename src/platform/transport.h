// The caller's connection: what the serial library of a DOS door did.
//
// Two real transports exist: the caller on a connection the board already
// set up (standard input/output with "/FD", or a socket the board handed
// down) and a serial device (a direct port). Tests use a scripted caller
// instead. Bytes handed out by ReadChar have had telnet negotiation
// stripped. Everything inside the door is code page 437; a transport set to
// UTF-8 converts at the edge, both ways.
#pragma once

#include <cstdint>
#include <string_view>

namespace gatehouse {

// The FOSSIL signature: what a driver answers when it is there.
inline constexpr int kFossilSignature = 6484;  // 0x1954

struct SerialOpenParams {
  int port = 1;         // COM port number, 1..15
  int irq = 0;          // interrupt line; 0 = the port's standard one
  bool fossil = false;  // true: through the driver the board set up (/FD)
  long speed = 0;       // 0: leave the line speed as the board set it
  int flow = 3;         // 1 XON/XOFF, 2 CTS/RTS, 3 both
  // With `fossil`: the caller is on this inherited socket instead of
  // standard input/output (-1: none). It must be a socket; another
  // negative value names none and is refused like a descriptor that is no
  // socket.
  int handle = -1;
  // With `fossil`: the board says the connection is a telnet one; a socket
  // then gets the telnet layer even when it is not a TCP one.
  bool telnet = false;
};

class Transport {
 public:
  virtual ~Transport() = default;

  // Opens the connection. In fossil mode the result is the driver's answer
  // (kFossilSignature when the caller's connection is usable, else 0); in
  // direct mode the result is 0 and a port that cannot be opened simply has
  // no carrier. Opening an open transport closes it first.
  virtual int Open(const SerialOpenParams& params) = 0;
  // Releases the connection without hanging up the caller. What the caller
  // sent and the door has not read yet waits for the next Open.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Sends the bytes in order. A transport may gather them and send them
  // later, in order, with FlushOutput. Returns false, having sent what it
  // could, when carrier is gone or nothing is open; true otherwise.
  virtual bool Send(std::string_view bytes) = 0;
  // Sends what Send gathered. Returns false when carrier is gone.
  virtual bool FlushOutput() { return IsOpen() && !CarrierLost(); }
  // The next byte from the caller, or -1 when nothing is waiting. Never waits.
  virtual int ReadChar() = 0;
  virtual bool CharWaiting() = 0;
  // True when the caller is gone (hang-up, end of input, DCD low, a failed
  // write, SIGHUP or SIGTERM). A closed transport has no carrier.
  virtual bool CarrierLost() = 0;
  // Discards everything the caller has sent so far.
  virtual void FlushInput() = 0;
  // The descriptor to wait on for the caller's bytes, -1 when there is none.
  virtual int WaitFd() const = 0;

  // From now on the caller's terminal takes UTF-8: what is sent is turned
  // from code page 437 into UTF-8, what arrives from UTF-8 into code page
  // 437 (characters it has no byte for are dropped). False: bytes as they
  // are.
  virtual void SetUtf8(bool on) { (void)on; }
  // True while a telnet client has not yet answered the door's offer of
  // character mode: until it has, a line-mode client holds what it is sent
  // to answer in its line buffer.
  virtual bool Negotiating() { return false; }
  // The caller's window size as its telnet client reported it; false when
  // none was.
  virtual bool WindowSize(int& columns, int& rows) {
    (void)columns;
    (void)rows;
    return false;
  }
};

}  // namespace gatehouse
