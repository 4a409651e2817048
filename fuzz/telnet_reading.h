// A plain reading of the telnet protocol's data bytes, for the targets that
// check the door's filter against it.
//
// Byte by byte from the start: a byte other than IAC (255) is data; IAC IAC
// is one data byte 255; IAC WILL/WONT/DO/DONT (251 to 254) and the option
// byte after it are negotiation; IAC SB (250) opens a subnegotiation that
// runs to the first IAC SE (240), where IAC and the byte after it go
// together (so IAC IAC SE does not end it); IAC and any other byte is a
// two-byte command. A sequence cut off by the end of the stream gives no
// data.
#pragma once

#include <string>
#include <string_view>

namespace gatehouse::fuzz {

inline std::string PlainTelnetData(std::string_view in) {
  constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251;
  std::string out;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
  std::size_t i = 0;
  while (i < in.size()) {
    if (at(i) != kIac) {
      out.push_back(in[i++]);
      continue;
    }
    if (i + 1 >= in.size()) break;
    const unsigned char command = at(i + 1);
    if (command == kIac) {
      out.push_back(in[i + 1]);
      i += 2;
    } else if (command >= kWill) {
      i += 3;
    } else if (command == kSb) {
      std::size_t j = i + 2;
      while (j < in.size()) {
        if (at(j) != kIac) {
          ++j;
          continue;
        }
        const bool ends = j + 1 < in.size() && at(j + 1) == kSe;
        j += 2;
        if (ends) break;
      }
      i = j;
    } else {
      i += 2;
    }
  }
  return out;
}

}  // namespace gatehouse::fuzz
