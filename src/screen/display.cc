#include "screen/display.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "dropfile/session.h"
#include "platform/platform.h"
#include "platform/serial.h"

namespace gatehouse {

namespace {

// Foreground halves by colour number; anything outside 0..14 prints white.
constexpr std::array<std::string_view, 15> kForeParts = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;"};
constexpr std::string_view kWhiteFore = "[1;37;";

// Background halves by colour number; anything outside 1..7 prints black.
constexpr std::array<std::string_view, 8> kBackParts = {"40m", "44m", "42m", "46m",
                                                        "41m", "45m", "43m", "47m"};

// The colour-code markers and the bright colour each names; a "*" prefix
// gives the dark twin (the number minus 8).
struct Marker {
  char ch;
  int colour;
};
constexpr std::array<Marker, 7> kMarkers = {
    {{'@', 11}, {'^', 12}, {'|', 13}, {'{', 14}, {'}', 15}, {'~', 9}, {'`', 10}}};

int MarkerColour(char ch) {
  for (const Marker& m : kMarkers) {
    if (m.ch == ch) return m.colour;
  }
  return -1;
}

bool IsMarker(char ch) { return MarkerColour(ch) >= 0; }

std::string ResetSeq() { return Session().EscChar + "[0m"; }

// Makes a string that starts with the sequence of `colour` blink: bright
// colours get a second copy of their sequence in front whose intensity digit
// becomes 5; dark ones have their own "0" turned into 5.
void ApplyBlink(std::string& coloured, int colour, int back) {
  std::size_t at = 2;
  if (colour > 7) {
    coloured.insert(0, AnsiColor(colour, back));
    at = 12;
  }
  if (at < coloured.size()) coloured[at] = '5';
}

void FoldCase(std::string& text, int caseMode) {
  if (caseMode == 1) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  } else if (caseMode == -1) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
}

void EraseFirst(std::string& text, char ch) {
  const std::size_t at = text.find(ch);
  if (at != std::string::npos) text.erase(at, 1);
}

// Turns every paired marker in `m` into colour sequences. `p` loses the
// first two occurrences of each translated marker character, whichever
// those are.
void TranslateMarkers(std::string& m, std::string& p, const PrintArgs& a) {
  std::size_t scan = 0;  // the last opening marker handled, counted from 1
  for (;;) {
    std::size_t j = std::string::npos, k = std::string::npos;
    for (std::size_t i = scan; i < m.size(); ++i) {
      if (!IsMarker(m[i])) continue;
      const std::size_t twin = m.find(m[i], i + 1);
      if (twin != std::string::npos) {
        j = i;
        k = twin;
        break;
      }
    }
    if (j == std::string::npos) return;
    scan = j + 1;

    const char marker = m[j];
    int colour = MarkerColour(marker);
    EraseFirst(p, marker);
    EraseFirst(p, marker);

    bool blinks = false;
    std::size_t headLen = j;
    const std::string_view before(m.data(), j);
    if (before.ends_with("%*") || before.ends_with("*%")) {
      headLen = j - 2;
      colour -= 8;
      blinks = true;
    } else if (before.ends_with("*")) {
      headLen = j - 1;
      colour -= 8;
    } else if (before.ends_with("%")) {
      headLen = j - 1;
      blinks = true;
    }

    std::string piece = AnsiColor(colour, a.back) + m.substr(j + 1, k - j - 1);
    std::string tail = AnsiColor(a.fore, a.back) + m.substr(k + 1);
    if (a.blink != 0) ApplyBlink(tail, a.fore, a.back);
    if (blinks) ApplyBlink(piece, colour, a.back);

    m = m.substr(0, headLen) + ResetSeq() + piece + ResetSeq() + tail;
  }
}

}  // namespace

void AnsiColorSeq(int fore, int back, std::string& foreSeq, std::string& backSeq) {
  const DoorSession& d = Session();
  if (d.ColorOn == 0) {
    foreSeq = d.EscChar + std::string(kWhiteFore);
    backSeq = std::string(kBackParts[0]);
    return;
  }
  const bool knownFore = fore >= 0 && fore < static_cast<int>(kForeParts.size());
  foreSeq = d.EscChar + std::string(knownFore ? kForeParts[fore] : kWhiteFore);
  const bool knownBack = back >= 1 && back <= 7;
  backSeq = std::string(kBackParts[knownBack ? back : 0]);
}

std::string AnsiColor(int fore, int back) {
  std::string foreSeq, backSeq;
  AnsiColorSeq(fore, back, foreSeq, backSeq);
  return foreSeq + backSeq;
}

void StripCodePrefixes(std::string& text, std::size_t start) {
  // The scan ends where the text ended before it began, and a removal is not
  // looked at again: what moves into the current position is passed over.
  const std::size_t end = text.size();
  for (std::size_t i = start; i < end && i < text.size(); ++i) {
    const std::string_view rest = std::string_view(text).substr(i);
    if (rest.size() >= 3 && (rest.starts_with("%*") || rest.starts_with("*%")) &&
        IsMarker(rest[2])) {
      text.erase(i, 3);
    } else if (rest.size() >= 2 && (rest[0] == '*' || rest[0] == '%') && IsMarker(rest[1])) {
      text.erase(i, 2);
    }
  }
}

void DoorPrint(std::string& text, const PrintArgs& a) {
  DoorSession& d = Session();
  if (a.row != 0) d.CursorRow = a.row;
  if (a.col != 0) d.CursorCol = a.col;

  FoldCase(text, a.caseMode);

  std::string m = AnsiColor(a.fore, a.back) + text;
  if (a.blink != 0) ApplyBlink(m, a.fore, a.back);
  std::string p = text;

  if (a.codes != 0) {
    const std::size_t star = p.find('*');
    const std::size_t pct = p.find('%');
    if (star != std::string::npos || pct != std::string::npos) {
      const bool both = star != std::string::npos && pct != std::string::npos;
      StripCodePrefixes(p, both ? std::min(star, pct) : 0);
    }
    if (d.RawEcho == 0) TranslateMarkers(m, p, a);
  }

  d.CursorRow = std::clamp(d.CursorRow, 1, 23);
  d.CursorCol = std::clamp(d.CursorCol, 1, 80);

  if (a.center == 1 && p.size() <= 80) {
    const int pad = 80 - static_cast<int>(p.size());
    d.CursorCol = pad > 1 ? pad / 2 : 1;
  }

  std::string out;
  if (d.AnsiOn == -1) {
    out = d.EscChar + "[" + std::to_string(d.CursorRow) + ";" + std::to_string(d.CursorCol) + "f" +
          (d.ColorOn == -1 ? m : p) + ResetSeq();
  } else {
    out = p;
  }

  if (d.LocalDisplay == -1) {
    PlaceLocalCursor();
    Plat().console().Screen().Write(out);
  }
  if (d.LocalMode == 0) {
    if (a.beep != 0) out += '\a';
    SerialSend(out);
  }

  d.CursorCol = static_cast<int>(std::min<std::size_t>(d.CursorCol + p.size(), 80));

  if (a.newLine != 0) DoorNewLine(1);

  Plat().console().Screen().SetAttr(0x0F);
  d.RawEcho = 0;
}

void DoorPrint(std::string_view text, const PrintArgs& args) {
  std::string copy(text);
  DoorPrint(copy, args);
}

void DoorNewLine(int count) {
  DoorSession& d = Session();
  if (count < 1) return;
  for (int i = 0; i < count; ++i) {
    if (d.LocalMode == 0) SerialSend(d.CrLf);
    if (d.LocalDisplay == -1) Plat().console().Screen().NewLine();
    if (++d.CursorRow > 23) {
      d.CursorRow = 23;
      // Past the bottom row the caller gets one more line end, except right
      // after a lone Enter.
      if (d.InputLine != "\r" && d.LocalMode == 0) SerialSend(d.CrLf);
    }
  }
  d.CursorCol = 1;
}

void PlaceLocalCursor() {
  const DoorSession& d = Session();
  Plat().console().Screen().SetCursor(d.CursorRow, d.CursorCol);
}

}  // namespace gatehouse
