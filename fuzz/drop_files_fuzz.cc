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
//  - CHAIN.TXT and GTUSER.BBS are never changed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "door/errors.h"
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
};

constexpr Format kFormats[] = {
    {kPcboardSys, "PCBOARD.SYS", true},  {kUsersSys, "USERS.SYS", true},
    {kDoorSys, "DOOR.SYS", false},       {kCallinfoBbs, "CALLINFO.BBS", false},
    {kChainTxt, "CHAIN.TXT", false},     {kDorinfoDef, "DORINFO1.DEF", false},
    {kSfdoorsDat, "SFDOORS.DAT", false}, {kUserinfoDat, "USERINFO.DAT", false},
    {kGtuserBbs, "GTUSER.BBS", false},   {kTribbsSys, "TRIBBS.SYS", false},
};

const std::string& Dir() { return fuzz::ScratchDir("drop_files_fuzz"); }
std::string PathOf(const char* name) { return Dir() + "/" + name; }

// The files of one call, as the board left them.
const char* const kFiles[] = {"PCBOARD.SYS", "USERS.SYS",    "DOOR.SYS",    "CALLINFO.BBS",
                              "CHAIN.TXT",   "DORINFO1.DEF", "SFDOORS.DAT", "USERINFO.DAT",
                              "GTUSER.BBS",  "TRIBBS.SYS",   "PCBOARD.DAT", "USERS"};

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
  if (f.type == kChainTxt || f.type == kGtuserBbs) {
    if (Snapshot() != board) Fail("a read-only format was written");
    return 0;
  }
  if (!Read(f)) Fail("the door refused the file it wrote itself");
  if (!Write(f)) Fail("the second write was refused");
  // A field the board wrote out of shape may take a few rounds to settle
  // (DOOR.SYS line 17 rebuilt as MM-DD-YY from "" grows to "--------");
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
