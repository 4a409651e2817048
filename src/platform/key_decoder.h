// Turns terminal input into PC key codes: the sysop's keys, and the
// caller's keys as the caller's terminal sends them.
//
// Plain bytes pass as they are (DEL 127 becomes backspace 8, as most Linux
// terminals send DEL for the Backspace key). Arrows, Home, End, Insert,
// Delete, PgUp, PgDn and F1-F10, in their xterm, rxvt and Linux-console
// forms, become a zero byte followed by the PC scan code; the same keys with
// Shift, Ctrl or Alt (CSI 1;5A, CSI 5;3~) give the plain key. A lone Escape
// becomes byte 27 once no further byte has followed it within the escape
// timeout. Unknown complete sequences are dropped whole; an unfinished
// sequence that times out, or grows past kMaxSequence bytes, is dropped; a
// byte that cannot continue a sequence ends it (dropped) and is read on its
// own.
//
// The sysop's terminal (Source::kSysop): NUL, which terminals send for
// Ctrl-Space or Ctrl-@, becomes the PC's Ctrl-@ key "\0\x03"; ESC followed by
// a letter is that letter with Alt (either case), and "ESC O" alone is Alt-O;
// ESC followed by a digit is a function key, 1 to 9 F1 to F9 and 0 F10, for
// terminals without them (Alt with a digit sends the same on most);
// ESC followed by any other byte that starts no sequence is an Escape key
// and then that byte.
//
// The caller's terminal (Source::kCaller): only CSI and SS3 sequences are
// read as one key. ESC followed by any byte that starts neither (a letter
// too) is an Escape key and then that byte, so a caller's quick typing after
// Escape is never lost; a NUL is nothing (as a caller's NUL always was). The
// escape timeout is longer, allowing for a connection that splits the bytes
// of one key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace gatehouse {

class KeyDecoder {
 public:
  enum class Source { kSysop, kCaller };
  static constexpr std::int64_t kEscapeTimeoutMs = 50;
  static constexpr std::int64_t kCallerEscapeTimeoutMs = 250;
  static constexpr std::size_t kMaxSequence = 32;

  explicit KeyDecoder(Source source = Source::kSysop) : source_(source) {}
  // The escape timeout of this decoder's source.
  std::int64_t EscapeTimeoutMs() const {
    return source_ == Source::kCaller ? kCallerEscapeTimeoutMs : kEscapeTimeoutMs;
  }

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
  Source source_;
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
// The function key that Escape and a digit stand for: '1'..'9' F1..F9, '0'
// F10; 0 for any other byte.
std::uint8_t FunctionKeyOfDigit(char digit);
}  // namespace scan

}  // namespace gatehouse
