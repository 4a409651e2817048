// The view's file display on arbitrary file bytes, for an ANSI caller who
// answers every pause with Enter, against a plain reading of the file:
//  - the file moves the cursor itself when it holds ESC "[" and one of
//    "ABCDSabcds" right after; such a file goes out in one piece, its lines
//    joined without their ends, then a NUL byte;
//  - any other file goes out line by line: each line (a last one without
//    its end too), a NUL byte and CR LF; after every 21st line the pause and
//    the clear screen of the next page.
// Lines end at CR LF, LF or CR. What the caller receives before the file
// (the clear screen), at each page break and after the file (the closing
// pause) is taken from the door's own output for a file of 22 short lines.
//
// Input: the file, where 0x00 n1 n2 b stands for the byte b repeated
// 1 + n1 + 256 * n2 times, so that lines reach and cross the edges of the
// reader's 64 KB window. The file lives in a scratch directory (in /dev/shm,
// else /tmp).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "console/showfile.h"
#include "dropfile/session.h"
#include "fuzz_platform.h"
#include "platform/serial.h"

namespace gatehouse {
namespace {

constexpr std::size_t kMaxFile = 3 * 64 * 1024;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "showfile_fuzz: %s\n", what);
  std::abort();
}

// A caller who takes every byte and presses Enter whenever asked for a key.
class EnterCaller final : public Transport {
 public:
  int Open(const SerialOpenParams&) override {
    open_ = true;
    return kFossilSignature;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  bool Send(std::string_view bytes) override {
    received.append(bytes);
    return true;
  }
  int ReadChar() override { return open_ ? '\r' : -1; }
  bool CharWaiting() override { return open_; }
  bool CarrierLost() override { return !open_; }
  void FlushInput() override {}
  int WaitFd() const override { return -1; }

  std::string received;

 private:
  bool open_ = false;
};

class ViewPlatform final : public Platform {
 public:
  Clock& clock() override { return clock_; }
  Transport& transport() override { return caller_; }
  LocalConsole& console() override { return console_; }
  void WaitForInput(std::int64_t timeout_ms) override { clock_.Advance(timeout_ms); }
  void WaitForLocalKey(std::int64_t timeout_ms) override { clock_.Advance(timeout_ms); }
  void WaitForHangup(std::int64_t timeout_ms) override { clock_.Advance(timeout_ms); }
  EnterCaller& caller() { return caller_; }

 private:
  SimClock clock_;
  EnterCaller caller_;
  fuzz::Headless console_;
};

const std::string& Dir() { return fuzz::ScratchDir("showfile_fuzz"); }

// What the caller receives when the door shows `text`.
std::string Shown(const std::string& text) {
  const std::string path = Dir() + "/VIEW.TXT";
  fuzz::WriteWhole(path, text);
  ViewPlatform platform;
  ResetSession();
  SetPlatform(&platform);
  DoorSession& d = Session();
  d.CrLf = "\r\n";
  d.EscChar = "\x1b";
  d.SpaceChar = " ";
  d.BackspaceChar = "\b";
  d.CursorRow = d.CursorCol = 1;
  d.LocalMode = 0;
  d.AnsiOn = d.ColorOn = d.LocalDisplay = -1;
  d.BaudRate = "19200";
  const DateTime now = platform.clock().Now();
  d.DoorStartMinute = d.LogonMinute = now.hour * 60 + now.minute;
  d.StartTimeLeft = d.TimeLeft = 600;
  platform.console().Screen().SetWindow(1, 23);
  platform.caller().Open(SerialOpenParams{.fossil = true});
  SetCarrierLossHandler(nullptr);
  EnableCarrierLossEvent(false);
  std::string name = path;
  try {
    ShowFile(name, 1, 1);  // as the view shows the list
  } catch (const DoorError& e) {
    std::fprintf(stderr, "DoorError %d at %d\n", e.code, e.location);
    Fail("the display went to the error trap");
  } catch (...) {
    Fail("the display ended the call");
  }
  SetPlatform(nullptr);
  return platform.caller().received;
}

std::string Expand(const std::uint8_t* p, const std::uint8_t* end) {
  std::string out;
  while (p < end && out.size() < kMaxFile) {
    if (*p == 0 && end - p >= 4) {
      out.append(1 + p[1] + 256 * std::size_t{p[2]}, static_cast<char>(p[3]));
      p += 4;
    } else {
      out += static_cast<char>(*p++);
    }
  }
  return out;
}

bool MovesTheCursor(std::string_view text) {
  for (std::size_t at = text.find("\x1b["); at != std::string_view::npos;
       at = text.find("\x1b[", at + 1)) {
    if (at + 2 < text.size() && text[at + 2] != '\0' &&
        std::string_view("ABCDSabcds").find(text[at + 2]) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

std::vector<std::string_view> PlainLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The door's bytes before a file, at a page break and after the file.
struct Frame {
  std::string before, page_break, after;
};

const Frame& DoorFrame() {
  static const Frame frame = [] {
    std::string file;
    for (int i = 0; i < 22; ++i) file += "x\r\n";
    const std::string shown = Shown(file);
    const std::string line = std::string("x") + '\0' + "\r\n";
    const std::size_t first = shown.find(line);
    if (first == std::string::npos) Fail("the door's frame for 22 lines is not as expected");
    const std::size_t after21 = first + 21 * line.size();
    const std::size_t last = shown.find(line, after21);
    if (last == std::string::npos || shown.find(line, last + 1) != std::string::npos) {
      Fail("the door's frame for 22 lines is not as expected");
    }
    return Frame{shown.substr(0, first), shown.substr(after21, last - after21),
                 shown.substr(last + line.size())};
  }();
  return frame;
}

std::string Expected(std::string_view text) {
  const Frame& frame = DoorFrame();
  std::string out = frame.before;
  const std::vector<std::string_view> lines = PlainLines(text);
  if (MovesTheCursor(text)) {
    for (const std::string_view line : lines) out += line;
    out += '\0';
    return out + frame.after;
  }
  int on_page = 0;
  for (const std::string_view line : lines) {
    out += line;
    out += '\0';
    out += "\r\n";
    if (++on_page == 21) {
      out += frame.page_break;
      on_page = 0;
    }
  }
  return out + frame.after;
}

// Bytes outside printable ASCII as <decimal>, for the failure message.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c >= ' ' && c < 127) {
      out += c;
    } else {
      out += "<" + std::to_string(static_cast<unsigned char>(c)) + ">";
    }
  }
  return out;
}

}  // namespace
}  // namespace gatehouse

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gatehouse;
  const std::string text = Expand(data, data + size);
  const std::string shown = Shown(text);
  const std::string expected = Expected(text);
  if (shown != expected) {
    std::fprintf(stderr, "got:  %s\nwant: %s\n", Printable(shown).c_str(),
                 Printable(expected).c_str());
    Fail("the caller got other bytes than the plain reading");
  }
  return 0;
}
