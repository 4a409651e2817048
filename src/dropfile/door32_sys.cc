#include "dropfile/door32_sys.h"

#include <string>

#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

// Line table (values trimmed). Managed lines, written back from the session
// in plain decimal: 8 and 9; every other line goes back as the board wrote
// it.
//
//   1  comm type: 0 local, 1 serial, 2 telnet   CommType; 0 a local call
//   2  comm handle: the caller's socket (type 2) or port (type 1)
//                                               CommHandle; type 1: ComPort,
//                                               outside 1..15 a local call
//   3  speed                                    BaudRate, PortSpeed
//   4  board name and version                   BoardName
//   5  user number                              UserRecord
//   6  real name                                UserName
//   7  alias                                    UserAlias
//   8  security level                           SecurityLevel      managed
//   9  minutes left                             StartTimeLeft      TimeLeft
//  10  emulation: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 MAX
//                                               GraphicsText; 1..4 AnsiOn
//                                               and ColorOn
//  11  node                                     NodeNumber (1 when none)

constexpr int kLines = 11;
constexpr int kLocation = 32;  // the reader's number in the error log
constexpr int kTimeLine = 9;

void Read(const DropText& t, DoorSession& s) {
  s.CommType = t.Int(1);
  s.CommHandle = t.LongInt(2);
  s.PortSpeed = s.BaudRate = t[3];
  s.ComPort = 0;
  if (s.CommType == kDoor32Local) {
    s.BaudRate = "LOCAL";
  } else if (s.CommType == kDoor32Serial) {
    if (s.CommHandle >= 1 && s.CommHandle <= 15) {
      s.ComPort = static_cast<int>(s.CommHandle);
    } else {
      s.BaudRate = "LOCAL";
    }
  }
  s.BoardName = t[4];
  s.UserRecord = t.Int(5);
  s.UserName = t[6];
  s.UserAlias = t[7];
  s.SecurityLevel = t.LongInt(8);
  s.StartTimeLeft = t.Int(kTimeLine);
  s.GraphicsText = t[10];
  const int emulation = t.Int(10);
  if (emulation >= 1 && emulation <= 4) s.AnsiOn = s.ColorOn = -1;
  s.NodeNumber = t.Int(11);
  if (s.NodeNumber < 1) s.NodeNumber = 1;

  s.LocalDisplay = -1;
  LogonNow(s);
  s.LastCallDate = "01-01-80";
}

void Write(const DoorSession& s, DropText& t) {
  if (t.count() > kLines) t.Resize(kLines);
  PutLong(t, 8, s.SecurityLevel);
  PutInt(t, kTimeLine, s.TimeLeft);
}

}  // namespace

const TextFormat kDoor32SysFormat = {kDoor32Sys,    kLocation, kLines, kTimeLine,
                                     /*trim=*/true, Read,      Write};

}  // namespace gatehouse
