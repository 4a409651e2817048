// Byte images of a PCBoard installation for the tests of the binary drop
// files: PCBOARD.SYS, PCBOARD.DAT, the USERS file and USERS.SYS.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gatehouse::testing {

// A binary record under construction. Every byte no field sets holds a
// pattern that depends on `seed`, so that a byte the door must leave alone
// is told apart from what a writer would put there.
class Image {
 public:
  Image(std::size_t size, int seed) : bytes(size, '\0') {
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<char>(0x80 + (seed * 31 + i * 7) % 0x7f);
    }
  }
  // `text` byte for byte at `offset`.
  Image& Raw(std::size_t offset, std::string_view text) {
    bytes.replace(offset, text.size(), text);
    return *this;
  }
  // `text` padded with blanks to `width`.
  Image& Field(std::size_t offset, std::size_t width, std::string_view text) {
    std::string padded(text.substr(0, width));
    padded.resize(width, ' ');
    return Raw(offset, padded);
  }
  Image& Byte(std::size_t offset, int value) {
    bytes[offset] = static_cast<char>(value);
    return *this;
  }
  // A little-endian word; the low 16 bits of `value`.
  Image& Word(std::size_t offset, long value) {
    const auto bits = static_cast<std::uint32_t>(value);
    bytes[offset] = static_cast<char>(bits & 0xff);
    bytes[offset + 1] = static_cast<char>((bits >> 8) & 0xff);
    return *this;
  }
  Image& Long(std::size_t offset, long value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(bits >> (8 * i));
    return *this;
  }
  std::string bytes;
};

// A PCBOARD.SYS of a remote caller, JOHN Q SMITH, record 2 of the USERS file.
inline Image BoardPcbSys() {
  Image pcb(128, 1);
  pcb.Raw(0, "-1")       // display on
      .Raw(2, " 0")      // printer off
      .Raw(4, "-1")      // page bell on
      .Raw(6, " 0")      // caller alarm off
      .Raw(8, "X")       // sysop
      .Raw(9, "-1")      // error-corrected
      .Raw(11, "Y")      // graphics
      .Raw(12, "U")      // node chat
      .Raw(13, "38400")  // port speed
      .Raw(18, "19200")  // connect speed
      .Word(23, 2)       // USERS record
      .Field(25, 15, "JOHN")
      .Field(40, 12, "PCBPASS")
      .Word(52, 9 * 60 + 15)  // logon minute
      .Word(54, 7)            // minutes used
      .Raw(56, "09:15")
      .Word(63, 2048)   // download allowance, K
      .Raw(80, "FRE ")  // language
      .Field(84, 25, "JOHN Q SMITH")
      .Word(109, 126)  // minutes left
      .Byte(111, 3)    // node
      .Raw(125, "2");  // COM2
  return pcb;
}

// Record `n` of a USERS file: record 2 is the caller's, with fields the door
// reads; the others are other callers' bytes.
inline Image BoardUsersRecord(int n) {
  Image rec(400, 10 + n);
  if (n != 2) return rec;
  rec.Field(25, 24, "SPRINGFIELD, MA")
      .Field(61, 13, "413-555-0101")
      .Field(74, 13, "413-555-0100")
      .Raw(87, "931210")   // last call
      .Raw(98, "N")        // expert
      .Raw(99, "Z")        // protocol
      .Raw(101, "931201")  // last scan
      .Byte(107, 110)      // level
      .Word(108, 42)       // calls
      .Byte(110, 23)       // page length
      .Word(111, 40000)    // uploads, more than a signed word holds
      .Word(113, 9)        // downloads
      .Field(123, 30, "A COMMENT")
      .Raw(185, "940615");  // expiry
  return rec;
}

inline std::string BoardUsersFile(int records = 3) {
  std::string file;
  for (int n = 1; n <= records; ++n) file += BoardUsersRecord(n).bytes;
  return file;
}

// A USERS.SYS of JOHN Q SMITH, text fields ending in zero bytes as boards
// write them.
inline Image BoardUsersSys() {
  using namespace std::string_literals;
  Image rec(258, 5);
  rec.Byte(39, 0)
      .Raw(40, "JOHN Q SMITH" + std::string(14, '\0'))
      .Field(66, 25, "SPRINGFIELD, MA")
      .Raw(66 + 15, "\0\0 \0"s)
      .Raw(91, "SECRET" + std::string(7, '\0'))
      .Raw(104, "413-555-0101\0\0"s)
      .Raw(118, " 413-555-0100 ")
      .Raw(134, "08:00 ")
      .Byte(140, 1)  // expert
      .Raw(141, "Z")
      .Word(145, 110)
      .Word(147, 42)
      .Byte(149, 23)
      .Word(150, 40000)
      .Word(152, 9)
      .Long(154, 123456)
      .Raw(158, "A COMMENT" + std::string(22, '\0'))
      .Word(220, 300)  // elapsed minutes
      .Word(222, 0)
      .Word(226, 4)
      .Long(228, 3000000)
      .Long(232, 2000000)
      .Byte(236, 0)
      .Long(250, 70000)  // messages read: more than 16 bits
      .Long(254, 12);
  return rec;
}

// A PCBOARD.DAT of `lines` lines whose line 29 names `users_path`.
inline std::string BoardPcbDat(const std::string& users_path, int lines = 119) {
  std::string out;
  for (int n = 1; n <= lines; ++n) {
    out += n == 29 ? users_path : "line " + std::to_string(n);
    out += "\r\n";
  }
  return out;
}

// The bytes of `got` and `want` that differ, as "offset: got/want" lines.
inline std::string ByteDiff(const std::string& got, const std::string& want) {
  std::string out;
  if (got.size() != want.size()) {
    out += "size " + std::to_string(got.size()) + "/" + std::to_string(want.size()) + "\n";
  }
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    if (got[i] == want[i]) continue;
    out += std::to_string(i) + ": " + std::to_string(static_cast<unsigned char>(got[i])) + "/" +
           std::to_string(static_cast<unsigned char>(want[i])) + "\n";
  }
  return out;
}

}  // namespace gatehouse::testing
