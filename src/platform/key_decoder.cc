#include "platform/key_decoder.h"

#include <algorithm>
#include <array>

namespace gatehouse {

namespace {

constexpr char kEsc = '\x1b';

// Every sequence the decoder knows, in its plain (unmodified) form.
struct KeySequence {
  std::string_view bytes;
  std::uint8_t scan;
};

constexpr KeySequence kSequences[] = {
    {"\x1b[A", scan::kUp},    {"\x1b[B", scan::kDown},    {"\x1b[C", scan::kRight},
    {"\x1b[D", scan::kLeft},  {"\x1bOA", scan::kUp},      {"\x1bOB", scan::kDown},
    {"\x1bOC", scan::kRight}, {"\x1bOD", scan::kLeft},    {"\x1b[H", scan::kHome},
    {"\x1bOH", scan::kHome},  {"\x1b[1~", scan::kHome},   {"\x1b[7~", scan::kHome},
    {"\x1b[F", scan::kEnd},   {"\x1bOF", scan::kEnd},     {"\x1b[4~", scan::kEnd},
    {"\x1b[8~", scan::kEnd},  {"\x1b[2~", scan::kInsert}, {"\x1b[3~", scan::kDelete},
    {"\x1b[5~", scan::kPgUp}, {"\x1b[6~", scan::kPgDn},   {"\x1bOP", scan::kF1},
    {"\x1bOQ", scan::kF2},    {"\x1bOR", scan::kF3},      {"\x1bOS", scan::kF4},
    {"\x1b[P", scan::kF1},    {"\x1b[Q", scan::kF2},      {"\x1b[R", scan::kF3},
    {"\x1b[S", scan::kF4},    {"\x1b[11~", scan::kF1},    {"\x1b[12~", scan::kF2},
    {"\x1b[13~", scan::kF3},  {"\x1b[14~", scan::kF4},    {"\x1b[[A", scan::kF1},
    {"\x1b[[B", scan::kF2},   {"\x1b[[C", scan::kF3},     {"\x1b[[D", scan::kF4},
    {"\x1b[[E", scan::kF5},   {"\x1b[15~", scan::kF5},    {"\x1b[17~", scan::kF6},
    {"\x1b[18~", scan::kF7},  {"\x1b[19~", scan::kF8},    {"\x1b[20~", scan::kF9},
    {"\x1b[21~", scan::kF10},
};

std::string Extended(std::uint8_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

bool IsParam(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool IsLetter(unsigned char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

// The outcome of reading an escape sequence at the front of the input.
struct Scanned {
  enum Kind {
    kFound,    // a key
    kPartial,  // may still become a key: wait for more bytes or the timeout
    kNone,     // no key: the bytes are dropped
  } kind;
  std::size_t length = 0;  // bytes taken (kFound, kNone)
  std::string key;         // kFound: the key
};

// The plain form of a complete sequence: modifier parameters dropped, so
// CSI 1;5A reads as CSI A, CSI 5;3~ as CSI 5~ and SS3 1;2P as SS3 P.
// Returns "" for a form that no key takes.
std::string PlainForm(std::string_view seq) {
  const char introducer = seq[1];
  const char final_byte = seq.back();
  const std::string_view params = seq.substr(2, seq.size() - 3);
  if (!std::all_of(params.begin(), params.end(),
                   [](char c) { return (c >= '0' && c <= '9') || c == ';'; })) {
    return {};
  }
  const std::string_view first = params.substr(0, params.find(';'));
  std::string plain{kEsc, introducer};
  if (introducer == '[' && final_byte == '~') {
    plain += first;
  } else if (introducer == '[' && !(first.empty() || first == "1")) {
    return {};
  }
  plain += final_byte;
  return plain;
}

// A complete sequence, looked up by its plain form.
Scanned Lookup(std::string_view seq, std::string_view plain) {
  for (const KeySequence& k : kSequences) {
    if (k.bytes == plain) return {Scanned::kFound, seq.size(), Extended(k.scan)};
  }
  return {Scanned::kNone, seq.size(), ""};
}

// The Escape key alone: the bytes after it are read on their own.
Scanned EscapeKey() { return {Scanned::kFound, 1, "\x1b"}; }

// A CSI or SS3 sequence: ESC, the introducer, parameter bytes, (for CSI)
// intermediate bytes, a final byte. The Linux console's F1-F5 are
// ESC [ [ and one letter.
Scanned ScanControlSequence(std::string_view in, KeyDecoder::Source source) {
  const bool csi = in[1] == '[';
  std::size_t i = 2;
  if (csi && in.size() > 2 && in[2] == '[') {
    if (in.size() == 3) return {Scanned::kPartial, 0, ""};
    if (!IsFinal(in[3])) return {Scanned::kNone, 3, ""};
    return Lookup(in.substr(0, 4), in.substr(0, 4));
  }
  while (i < in.size() && IsParam(in[i])) ++i;
  bool intermediates = false;
  while (csi && i < in.size() && IsIntermediate(in[i])) {
    ++i;
    intermediates = true;
  }
  if (i == in.size()) {
    if (in.size() >= KeyDecoder::kMaxSequence) return {Scanned::kNone, in.size(), ""};
    return {Scanned::kPartial, 0, ""};
  }
  if (!IsFinal(in[i])) {
    // ESC O and a byte that continues nothing: that was Alt-O, or from the
    // caller Escape and the letter O.
    if (!csi && i == 2) {
      if (source == KeyDecoder::Source::kCaller) return EscapeKey();
      return {Scanned::kFound, 2, Extended(scan::AltLetter('O'))};
    }
    return {Scanned::kNone, i, ""};
  }
  if (intermediates) return {Scanned::kNone, i + 1, ""};
  const std::string_view seq = in.substr(0, i + 1);
  return Lookup(seq, PlainForm(seq));
}

// Reads the escape sequence at the front of `in` (which starts with ESC).
Scanned ScanEscape(std::string_view in, KeyDecoder::Source source) {
  if (in.size() == 1) return {Scanned::kPartial, 0, ""};
  const unsigned char second = in[1];
  if (second == '[' || second == 'O') return ScanControlSequence(in, source);
  if (IsLetter(second) && source == KeyDecoder::Source::kSysop) {
    return {Scanned::kFound, 2, Extended(scan::AltLetter(second))};
  }
  if (second >= '0' && second <= '9' && source == KeyDecoder::Source::kSysop) {
    return {Scanned::kFound, 2, Extended(scan::FunctionKeyOfDigit(static_cast<char>(second)))};
  }
  return EscapeKey();
}

// What a sequence still unfinished when its time ran out stands for.
Scanned TimedOut(std::string_view in, KeyDecoder::Source source) {
  if (in == "\x1b") return EscapeKey();
  if (in == "\x1bO") {
    if (source == KeyDecoder::Source::kCaller) return EscapeKey();
    return {Scanned::kFound, 2, Extended(scan::AltLetter('O'))};
  }
  return {Scanned::kNone, in.size(), ""};
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::int64_t now_ms) {
  if (bytes.empty()) return;
  if (!pending_.empty() && now_ms >= Deadline()) Decode(/*timed_out=*/true);
  pending_.append(bytes);
  last_feed_ms_ = now_ms;
  Decode(/*timed_out=*/false);
}

std::string KeyDecoder::Next(std::int64_t now_ms) {
  if (!pending_.empty() && now_ms >= Deadline()) Decode(/*timed_out=*/true);
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::int64_t KeyDecoder::Deadline() const {
  return pending_.empty() ? -1 : last_feed_ms_ + EscapeTimeoutMs();
}

void KeyDecoder::Decode(bool timed_out) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    const std::string_view in = std::string_view(pending_).substr(pos);
    const unsigned char b = in[0];
    if (b != kEsc) {
      if (b == 127) {
        keys_.emplace_back("\b");
      } else if (b == 0) {
        if (source_ == Source::kSysop) keys_.push_back(Extended(scan::kCtrlAt));
      } else {
        keys_.emplace_back(1, static_cast<char>(b));
      }
      ++pos;
      continue;
    }
    Scanned s = ScanEscape(in, source_);
    if (s.kind == Scanned::kPartial) {
      if (!timed_out) break;
      s = TimedOut(in, source_);
    }
    if (s.kind == Scanned::kFound) keys_.push_back(std::move(s.key));
    pos += s.length;
  }
  pending_.erase(0, pos);
}

std::uint8_t scan::FunctionKeyOfDigit(char digit) {
  if (digit < '0' || digit > '9') return 0;
  return digit == '0' ? kF10 : static_cast<std::uint8_t>(kF1 + (digit - '1'));
}

std::uint8_t scan::AltLetter(char letter) {
  static constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr std::uint8_t kFirst[] = {16, 30, 44};
  if (!IsLetter(static_cast<unsigned char>(letter))) return 0;
  const char upper = (letter >= 'a') ? static_cast<char>(letter - 'a' + 'A') : letter;
  for (int r = 0; r < 3; ++r) {
    const std::size_t i = kRows[r].find(upper);
    if (i != std::string_view::npos) return static_cast<std::uint8_t>(kFirst[r] + i);
  }
  return 0;
}

}  // namespace gatehouse
