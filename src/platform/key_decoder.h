// Turns the sysop's terminal input into PC key codes.
//
// Plain bytes pass as they are (DEL 127 becomes backspace 8, and NUL, which
// terminals send for Ctrl-Space or Ctrl-@, becomes the PC's Ctrl-@ key
// "\0\x03"). Arrows, Home, End, Insert, Delete, PgUp, PgDn and F1-F10, in
// their xterm, rxvt and Linux-console forms, become a zero byte followed by
// the PC scan code; the same keys with Shift, Ctrl or Alt (CSI 1;5A, CSI
// 5;3~) give the plain key. ESC followed by a letter is that letter with Alt
// (either case). ESC followed by any other byte that starts no sequence is
// an Escape key and then that byte. A lone Escape becomes byte 27 once no
// further byte has followed it within kEscapeTimeoutMs; "ESC O" alone is
// Alt-O then. Unknown complete sequences are dropped whole; an unfinished
// sequence that times out, or grows past kMaxSequence bytes, is dropped; a
// byte that cannot continue a sequence ends it (dropped) and is read on its
// own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace gatehouse {

class KeyDecoder {
 public:
  static constexpr std::int64_t kEscapeTimeoutMs = 50;
  static constexpr std::size_t kMaxSequence = 32;

  // Bytes from the terminal, read at `now_ms`. A sequence held from an
  // earlier call whose time has run out is decided before these bytes join.
  void Feed(std::string_view bytes, std::int64_t now_ms);
  // The next key: "" when none is complete, one byte, or "\0" + scan code.
  std::string Next(std::int64_t now_ms);
  // When a held Escape (or partial sequence) must be decided; -1 when nothing
  // is held.
  std::int64_t Deadline() const;

 private:
  void Decode(bool timed_out);
  std::string pending_;
  std::int64_t last_feed_ms_ = 0;
  std::deque<std::string> keys_;
};

// PC scan codes of the extended keys the door acts on.
namespace scan {
inline constexpr std::uint8_t kCtrlAt = 3;
inline constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                              kF8 = 66, kF9 = 67, kF10 = 68;
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                              kDown = 80, kPgDn = 81, kInsert = 82, kDelete = 83;
// Alt-letters: Alt-Q..P 16-25, Alt-A..L 30-38, Alt-Z..M 44-50.
std::uint8_t AltLetter(char letter);  // 0 when `letter` is not a letter
}  // namespace scan

}  // namespace gatehouse
