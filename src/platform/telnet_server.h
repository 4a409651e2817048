// The door's side of a telnet connection: option negotiation as a server,
// the caller's data with telnet commands taken out, and the door's bytes
// made safe for the wire. Pure: bytes in, bytes out; no I/O.
//
// Opening, the door offers to echo and to suppress go-ahead (which turns a
// line-mode client into a character-at-a-time one), binary transmission
// both ways, and asks for the window size. The protocol state machine is
// libtelnet's; this class adds what a door needs on top: Enter as one byte
// (CR NUL and CR LF from the client both become CR) and the window size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace gatehouse {

class TelnetServer {
 public:
  TelnetServer();
  ~TelnetServer();
  TelnetServer(const TelnetServer&) = delete;
  TelnetServer& operator=(const TelnetServer&) = delete;

  // The opening negotiation, to be sent before anything else.
  std::string Start();
  // Feeds bytes from the client: its data goes to `data` (CR NUL and CR LF
  // as CR), what the negotiation needs sent back goes to `reply`. Any byte
  // sequence is accepted; a sequence split between calls is taken whole.
  void Receive(std::string_view in, std::string& data, std::string& reply);
  // The door's bytes as they go on the wire: IAC (255) doubled.
  void Encode(std::string_view in, std::string& wire);
  std::string Encode(std::string_view in) {
    std::string wire;
    Encode(in, wire);
    return wire;
  }

  // True once the client has answered the offers that decide how it sends
  // keys (echo and suppress go-ahead), whether it took them or not.
  bool Settled() const { return echo_answered_ && sga_answered_; }
  // True while the client has agreed to character mode (the door echoes,
  // no go-ahead).
  bool CharacterMode() const { return echo_on_ && sga_on_; }
  // The window size the client last reported; 0 until it does.
  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Handle(const telnet_event_t& event);
  void Data(std::string_view in);
  void WatchAnswers(std::string_view in);

  telnet_t* telnet_ = nullptr;
  std::string* data_ = nullptr;  // where the current call's data goes
  std::string* wire_ = nullptr;  // where the current call's bytes to send go
  bool after_cr_ = false;        // the last data byte was CR
  bool echo_answered_ = false, sga_answered_ = false;
  bool echo_on_ = false, sga_on_ = false;
  int columns_ = 0, rows_ = 0;
  std::uint8_t watch_state_ = 0, watch_verb_ = 0;
};

}  // namespace gatehouse
