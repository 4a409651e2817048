#include "console/input.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/errors.h"
#include "console/sysop_keys.h"
#include "console/watch.h"
#include "dropfile/session.h"
#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "platform/signals.h"
#include "screen/clreol.h"
#include "screen/display.h"
#include "screen/local_backspace.h"
#include "screen/status.h"

namespace gatehouse {

namespace {

constexpr int kScreenCols = 80;
constexpr std::size_t kMaxWrappedLines = 20;
constexpr int kStatusRefreshSeconds = 30;

// The state of one DoorInput call.
struct LineState {
  explicit LineState(const InputArgs& a) : args(a) {}
  const InputArgs& args;
  std::int32_t start_time = 0;
  int start_col = 1;
  // The full or half minute whose status refresh was made; -1 none.
  std::int32_t refreshed_at = -1;
  // Earlier screen lines of this input moved off by word wrap, each ending
  // with the space at which it was cut.
  std::vector<std::string> wrapped;
  std::size_t wrapped_length = 0;
  // The caller's keys as the caller's terminal sends them: DEL is
  // backspace, an arrow's or a function key's escape sequence one key.
  KeyDecoder caller_keys{KeyDecoder::Source::kCaller};

  std::size_t Length() const { return Session().InputLine.size() + wrapped_length; }
  bool AtMaxLen() const {
    return args.maxLen > 0 && Length() >= static_cast<std::size_t>(args.maxLen);
  }
};

enum class Step { kGoOn, kEnd };

// Byte comparisons are made on the key texts, so that an extended local key
// ("\0" + scan code) ranks below every printable byte.
bool Above(const std::string& key, char byte) { return key > std::string(1, byte); }

void Backspace(LineState& st) {
  DoorSession& d = Session();
  if (!d.InputLine.empty()) {
    // The cursor follows the caller's cursor back even with the local
    // display off: an ANSI caller's next echo is placed by it.
    if (d.LocalDisplay == -1) LocalBackspace(d.CursorRow, d.CursorCol);
    CellBefore(d.CursorRow, d.CursorCol);
    if (d.LocalMode != 1) SerialSend("\b" + d.SpaceChar + "\b");
    d.InputLine.pop_back();
    PlaceLocalCursor();
  }
  // On an empty continuation line, go back to the end of the previous one;
  // its trailing space is erased by the next backspace.
  if (d.InputLine.empty() && !st.wrapped.empty()) {
    d.InputLine = st.wrapped.back();
    const int len = static_cast<int>(d.InputLine.size());
    d.CursorCol = st.wrapped.size() == 1 ? len + st.start_col : len + 1;
    d.CursorRow -= 1;
    DoorPrint("", {.fore = 15, .row = d.CursorRow, .col = d.CursorCol});
    st.wrapped.pop_back();
    st.wrapped_length -= d.InputLine.size();
  }
}

// Moves the last word of a line that reached the right edge to the next line.
void WordWrap(LineState& st) {
  DoorSession& d = Session();
  const std::size_t space = d.InputLine.rfind(' ');
  if (space == std::string::npos) return;
  if (st.wrapped.size() == kMaxWrappedLines) throw DoorError{err::kSubscript, 0};
  const std::size_t cut = space + 1;
  std::string tail = d.InputLine.substr(cut);
  st.wrapped.push_back(d.InputLine.substr(0, cut));
  st.wrapped_length += cut;
  const InputArgs& a = st.args;
  d.CursorCol -= static_cast<int>(tail.size());
  d.RawEcho = 1;
  DoorPrint(std::string(tail.size(), ' '), {.fore = a.echoFore,
                                            .back = a.echoBack,
                                            .row = d.CursorRow,
                                            .col = d.CursorCol,
                                            .newLine = 1});
  d.RawEcho = 1;
  DoorPrint(tail, {.fore = a.echoFore, .back = a.echoBack, .row = d.CursorRow, .col = d.CursorCol});
  d.InputLine = std::move(tail);
}

Step Printable(LineState& st, const std::string& remote, const std::string& local) {
  DoorSession& d = Session();
  const InputArgs& a = st.args;
  // Bytes above 127 are ignored, but for a UTF-8 caller's: those are the
  // code page 437 letters its characters were turned into at the transport.
  if ((Above(remote, '\x7f') && d.Utf8On != 1) || Above(local, '\x7f')) return Step::kGoOn;
  d.LastKeyTime = DoorSecondsNow();
  d.RawEcho = 1;
  if (a.maxLen > 0 && a.autoEnter == 0 && st.Length() == static_cast<std::size_t>(a.maxLen)) {
    DoorPrint("", {.fore = 15, .beep = 1});
    return Step::kGoOn;
  }
  // The local key wins; a remote byte that came in the same pass is lost. A
  // local key that is not printable (an arrow, Escape) leaves the remote byte
  // as the character.
  const std::string ch = Above(local, '\x1f') ? local : remote;
  if (a.echo == 1) DoorPrint(ch, {.fore = a.echoFore, .back = a.echoBack});
  d.RawEcho = 0;
  d.InputLine += ch;
  if (d.CursorCol >= kScreenCols) WordWrap(st);
  if (a.autoEnter == 1 && st.AtMaxLen()) return Step::kEnd;
  return Step::kGoOn;
}

Step HandleKeystroke(LineState& st, const std::string& remote, const std::string& local) {
  if (remote == "\b" || local == "\b") {
    Backspace(st);
    return Step::kGoOn;
  }
  if (remote == "\r" || local == "\r") return Step::kEnd;
  if (Above(remote, '\x1f') || Above(local, '\x1f')) return Printable(st, remote, local);
  return Step::kGoOn;
}

void NormalEnd(LineState& st) {
  DoorSession& d = Session();
  if (d.NoFinalNewLine == 1) {
    d.NoFinalNewLine = 0;
  } else {
    DoorNewLine(1);
  }
  std::string joined;
  for (const std::string& text : st.wrapped) joined += text;
  d.InputLine = joined + d.InputLine;
}

void RefreshStatusAtHalfMinute(LineState& st) {
  const std::int32_t now = DoorSecondsNow();
  if (now % kStatusRefreshSeconds == 0 && st.refreshed_at != now) {
    DoorStatusLine();
    st.refreshed_at = now;
  }
}

// The caller's next key, "" when none is complete yet. Bytes are taken from
// the connection until they make a key: the bytes of a sequence that have
// already arrived are read in one pass, so a slow pass never splits them. A
// received NUL is the same as nothing.
std::string ReadCallerKey(KeyDecoder& keys) {
  const std::int64_t now = Plat().clock().MonotonicMs();
  std::string key = keys.Next(now);
  for (std::size_t n = 0; key.empty() && n < KeyDecoder::kMaxSequence; ++n) {
    const int byte = SerialReadChar();
    if (byte == 0) break;
    keys.Feed(std::string(1, static_cast<char>(byte)), now);
    key = keys.Next(now);
  }
  return key;
}

// Waits for a key, at most until the next moment at which something of the
// loop falls due: the status refresh at the next full or half minute, the
// input's own timeout, what the watch needs (DoorWatchWaitMs), or the end
// of the wait for the rest of a caller's held Escape sequence. With no
// caller (LocalMode 1) only the local keyboard can end the wait: bytes on
// the port are not read then.
void WaitForKeys(const LineState& st) {
  const std::int32_t now = DoorSecondsNow();
  std::int64_t timeout_ms = DoorWatchWaitMs();
  timeout_ms = std::min(timeout_ms,
                        MsUntilSecondsAhead(kStatusRefreshSeconds - now % kStatusRefreshSeconds));
  if (st.args.timeout != 0) {
    const std::int64_t past = std::labs(st.args.timeout) + 1;
    timeout_ms = std::min(timeout_ms, MsUntilSecondsAhead(past - SecondsSince(st.start_time)));
  }
  const std::int64_t held_until = st.caller_keys.Deadline();
  if (held_until >= 0) {
    timeout_ms = std::min(timeout_ms, held_until - Plat().clock().MonotonicMs());
  }
  timeout_ms = std::max<std::int64_t>(timeout_ms, 1);
  if (Session().LocalMode == 1) {
    Plat().WaitForLocalKey(timeout_ms);
  } else {
    Plat().WaitForInput(timeout_ms);
  }
}

}  // namespace

int DoorKeyCode(const std::string& key) {
  const std::string bytes = key + std::string(2, '\0');
  const auto lo = static_cast<std::uint8_t>(bytes[0]);
  const auto hi = static_cast<std::uint8_t>(bytes[1]);
  const int code = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8));
  Session().LastKeyCode = code;
  return code;
}

InputResult DoorInput(const InputArgs& args) {
  DoorSession& d = Session();
  Plat().console().Screen().ShowCursor(true);
  d.InputLine.clear();
  LineState st(args);
  st.start_time = DoorSecondsNow();
  d.LastKeyTime = st.start_time;
  st.start_col = d.CursorCol;
  DoorPrint(args.prompt, {.fore = args.promptFore,
                          .back = args.promptBack,
                          .row = args.promptRow,
                          .col = args.promptCol,
                          .codes = 1});

  for (;;) {
    DoorTimeWatch();
    RefreshStatusAtHalfMinute(st);
    KeepWindowSize();
    // A LOCAL session has no carrier to lose, but a hang-up of the sysop's
    // terminal or a request to terminate still ends it in order.
    if (d.LocalMode == 1 ? HangupSignalled() : SerialCarrierLost()) DoorCarrierLost();

    const std::string remote = d.LocalMode != 1 ? ReadCallerKey(st.caller_keys) : std::string();
    const std::string local = Plat().console().ReadKey();

    if (HandleKeystroke(st, remote, local) == Step::kEnd) {
      NormalEnd(st);
      return {d.InputLine, InputEnd::kEntered};
    }
    if (!local.empty()) {
      d.LastKeyTime = DoorSecondsNow();
      const SysopKeyResult key = HandleSysopKey(DoorKeyCode(local));
      if (key == SysopKeyResult::kEndInput) {
        d.InputLine = d.EscChar;
        return {d.InputLine, InputEnd::kEndedBySysop};
      }
      // A chat or the shell may have taken minutes; the caller gets the
      // whole time-out again to finish what was half typed.
      if (key == SysopKeyResult::kResumed) st.start_time = DoorSecondsNow();
    }
    if (args.timeout != 0 && SecondsSince(st.start_time) > std::labs(args.timeout)) {
      d.InputLine = "-1";
      return {d.InputLine, InputEnd::kTimedOut};
    }
    // Bytes already waiting are taken one a pass without a wait between.
    const bool more_remote = d.LocalMode != 1 && SerialCharWaiting();
    if (remote.empty() && local.empty() && !more_remote) WaitForKeys(st);
  }
}

}  // namespace gatehouse
