// Strips telnet negotiation from the bytes a caller sends.
//
// Telnet clients mix option negotiation into the data stream: IAC WILL/WONT/
// DO/DONT <option>, subnegotiations IAC SB ... IAC SE, and two-byte commands
// (IAC NOP, IAC AYT, ...). None of it is typed text. The filter keeps state
// between calls, so a sequence split across reads is still removed whole.
// IAC IAC stands for one data byte 255. Any byte sequence is accepted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gatehouse {

class TelnetFilter {
 public:
  // Appends the data bytes of `in` to `out`.
  void Filter(std::string_view in, std::string& out);
  std::string Filter(std::string_view in) {
    std::string out;
    Filter(in, out);
    return out;
  }
  // Forgets a half-received sequence.
  void Reset() { state_ = 0; }

 private:
  std::uint8_t state_ = 0;
};

}  // namespace gatehouse
