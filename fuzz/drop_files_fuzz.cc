// Feeds arbitrary bytes to every drop-file reader through the same dispatch
// start-up uses, then writes the session back through shutdown's writer and
// reads and writes again.
//
// The first byte picks the format; the rest is the board's file. For
// USERINFO.DAT a sound DOOR.SYS lies beside it. For PCBOARD.SYS the rest
// holds the 128-byte record followed by the bytes of a three-record USERS
// file, for USERS.SYS the 128-byte PCBOARD.SYS, the 258-byte USERS.SYS and
// then the USERS file; PCBOARD.DAT names that USERS file.
//
// Checks:
//  - a reader refuses a file only through DoorError, or ends the program
//    (ProgramEnd) where the format says so; nothing else escapes;
//  - a file the door took is written back as one it takes again, and within
//    a few rounds the files stay the same from round to round (the clock
//    stands);
//  - a text format's writer never fails on what its reader took; a binary
//    one only with DoorError (a value out of its field's range);
//  - CHAIN.TXT and GTUSER.BBS are never changed;
//  - lines the door does not manage come back byte for byte: every line of
//    a text format written back but the managed ones is the board's line as
//    read (or empty past the board's last line), and every byte of
//    PCBOARD.SYS outside the fields its writer stores is the board's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "dropfile/getsys.h"
#include "dropfile/putsys.h"
#include "dropfile/session.h"
#include "fuzz_platform.h"
#include "platform/platform.h"

namespace gatehouse {
namespace {

using fuzz::ReadWhole;
using fuzz::WriteWhole;

// A failed check: says which, for the report of the input that broke it.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "drop_files_fuzz: %s\n", what);
  std::abort();
}

struct Format {
  DropFormat type;
  const char* name;
  bool binary;
  int max_lines;                   // lines a text format reads
  std::vector<int> managed_lines;  // the lines its writer may change
};

const Format kFormats[] = {
    {kPcboardSys, "PCBOARD.SYS", true, 0, {}},
    {kUsersSys, "USERS.SYS", true, 0, {}},
    {kDoorSys, "DOOR.SYS", false, 52, {6, 7, 8, 9, 15, 17, 19}},
    {kCallinfoBbs, "CALLINFO.BBS", false, 36, {4, 5, 9}},
    {kChainTxt, "CHAIN.TXT", false, 0, {}},
    {kDorinfoDef, "DORINFO1.DEF", false, 13, {11, 12}},
    {kSfdoorsDat, "SFDOORS.DAT", false, 33, {7, 11}},
    {kUserinfoDat, "USERINFO.DAT", false, 19, {8}},
    {kGtuserBbs, "GTUSER.BBS", false, 0, {}},
    {kTribbsSys, "TRIBBS.SYS", false, 18, {4, 6, 7}},
    {kDoor32Sys, "DOOR32.SYS", false, 11, {8, 9}},
};

const std::string& Dir() { return fuzz::ScratchDir("drop_files_fuzz"); }
std::string PathOf(const char* name) { return Dir() + "/" + name; }

// The bytes of PCBOARD.SYS its writer stores: the toggles, the sysop,
// graphics and node-chat flags, the minutes used, the download allowance,
// the language and the minutes left.
bool PcbSysByteManaged(std::size_t offset) {
  return offset <= 8 || offset == 11 || offset == 12 || offset == 54 || offset == 55 ||
         offset == 63 || offset == 64 || (offset >= 80 && offset <= 83) || offset == 109 ||
         offset == 110;
}

// The lines of `text` as the door reads them: LF ends a line, one CR before
// it goes, ^Z ends the text, a last line without its end counts.
std::vector<std::string> PlainLines(std::string_view text, std::size_t max_lines) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size() && lines.size() < max_lines;) {
    const std::size_t end = text.find('\n', start);
    std::string line(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// What the door wrote back keeps every line, or byte, it does not manage as
// the board wrote it.
void CheckUnmanagedKept(const Format& f, std::string_view board) {
  if (f.type == kPcboardSys) {
    const std::string written = ReadWhole(PathOf("PCBOARD.SYS"));
    if (written.size() != std::min<std::size_t>(board.size(), 128)) Fail("PCBOARD.SYS resized");
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (!PcbSysByteManaged(i) && written[i] != board[i]) Fail("a PCBOARD.SYS byte changed");
    }
    return;
  }
  if (f.binary || f.max_lines == 0) return;
  const std::vector<std::string> read = PlainLines(board, static_cast<std::size_t>(f.max_lines));
  const std::string written = ReadWhole(PathOf(f.name));
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < written.size();) {
    const std::size_t end = written.find("\r\n", start);
    if (end == std::string::npos) Fail("a line written back without CR LF");
    lines.push_back(written.substr(start, end - start));
    start = end + 2;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    if (std::find(f.managed_lines.begin(), f.managed_lines.end(), n) != f.managed_lines.end())
      continue;
    const std::string& as_read = i < read.size() ? read[i] : std::string();
    if (lines[i] != as_read) Fail("a line the door does not manage changed");
  }
}

// The files of one call, as the board left them.
const char* const kFiles[] = {"PCBOARD.SYS", "USERS.SYS",    "DOOR.SYS",    "CALLINFO.BBS",
                              "CHAIN.TXT",   "DORINFO1.DEF", "SFDOORS.DAT", "USERINFO.DAT",
                              "GTUSER.BBS",  "TRIBBS.SYS",   "PCBOARD.DAT", "USERS",
                              "DOOR32.SYS"};

std::string Snapshot() {
  std::string all;
  for (const char* f : kFiles) {
    all += ReadWhole(PathOf(f));
    all += '\0';
  }
  return all;
}

// `bytes` cut or padded to `size`.
std::string Sized(std::string_view bytes, std::size_t size) {
  std::string out(bytes.substr(0, size));
  out.resize(size, 'x');
  return out;
}

std::string PcbDat() {
  std::string text;
  for (int line = 1; line <= 119; ++line)
    text += line == 29 ? PathOf("USERS") : "x", text += "\r\n";
  return text;
}

const char kSoundDoorSys[] =
    "COM1:\r\n19200\r\n8\r\n1\r\n19200\r\nY\r\nN\r\nY\r\nY\r\nJOHN Q SMITH\r\nTOWN\r\n"
    "555\r\n555\r\nPW\r\n110\r\n42\r\n03/14/88\r\n7560\r\n126\r\nGR\r\n24\r\n";

void LayOut(const Format& f, std::string_view rest) {
  for (const char* name : kFiles) WriteWhole(PathOf(name), "");
  WriteWhole(PathOf("PCBOARD.DAT"), PcbDat());
  WriteWhole(PathOf("DOOR.SYS"), kSoundDoorSys);
  if (!f.binary) {
    WriteWhole(PathOf(f.name), rest);
    return;
  }
  const std::size_t sys = f.type == kUsersSys ? 258 : 0;
  WriteWhole(PathOf("PCBOARD.SYS"), rest.substr(0, 128));
  if (sys != 0)
    WriteWhole(PathOf("USERS.SYS"), rest.substr(std::min<std::size_t>(128, rest.size()), sys));
  const std::size_t users_at = std::min(rest.size(), 128 + sys);
  WriteWhole(PathOf("USERS"), Sized(rest.substr(users_at), 3 * 400));
}

// One reading into a fresh session; false when the door refused the file.
bool Read(const Format& f) {
  ResetSession();
  DoorSession& s = Session();
  s.DropFilePath = PathOf(f.name);
  try {
    ReadDropFile(f.type);
  } catch (const DoorError&) {
    return false;
  } catch (const ProgramEnd&) {
    return false;
  }
  // The time left as the door computes it at once, no minutes spent.
  s.TimeLeft = s.StartTimeLeft < 1 ? 0 : s.StartTimeLeft;
  return true;
}

// One writing; false when the writer refused a value.
bool Write(const Format& f) {
  try {
    if (!WriteDropFile(Session().DropFileType)) Fail("no writer for the type read");
  } catch (const DoorError&) {
    if (!f.binary) Fail("a text writer refused what its reader took");
    return false;
  }
  return true;
}

}  // namespace
}  // namespace gatehouse

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gatehouse;
  static fuzz::FuzzPlatform platform;
  SetPlatform(&platform);
  if (size == 0) return 0;
  ::unsetenv("PCBDAT");
  const Format& f = kFormats[data[0] % std::size(kFormats)];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  LayOut(f, rest);
  const std::string board = Snapshot();

  if (!Read(f)) return 0;
  if (!Write(f)) {
    if (Snapshot() != board) Fail("a refused write changed the files");
    return 0;
  }
  CheckUnmanagedKept(f, rest);
  if (f.type == kChainTxt || f.type == kGtuserBbs) {
    if (Snapshot() != board) Fail("a read-only format was written");
    return 0;
  }
  if (!Read(f)) Fail("the door refused the file it wrote itself");
  if (!Write(f)) Fail("the second write was refused");
  // A field the board wrote out of shape may take a few rounds to settle
  // (DOOR.SYS line 17 rebuilt as MM-DD-YY from "x" grows to "x--x---x");
  // after that the files stay as they are.
  std::string last = Snapshot();
  for (int round = 3;; ++round) {
    if (!Read(f) || !Write(f)) Fail("a later round was refused");
    const std::string now = Snapshot();
    if (now == last) break;
    if (round == 6) Fail("the files still change after six rounds");
    last = now;
  }
  return 0;
}
