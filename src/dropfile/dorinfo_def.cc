#include "dropfile/dorinfo_def.h"

#include <string>

#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

// Line table (values trimmed). Managed lines, written back from the session
// with a blank before a number that is not negative: 11 and 12; every other
// line goes back as the board wrote it.
//
//   1  board name                          BoardName
//   4  COM port name (COM0 local)          ComPortText, ComPort; outside 1..15 a local call
//   5  speed line, "2400 BAUD,N,8,1"       BaudRate: the part before the first blank, if any
//   6  record locking                      RecordLockingText
//   7  caller's first name                 FirstName
//   8  caller's last name                  LastName
//   9  city                                UserCity
//  10  graphics ("0" = none)               GraphicsText, ColorOn
//  11  security level                      SecurityLevel      managed
//  12  minutes left                        StartTimeLeft      TimeLeft
// Lines 2, 3 (the sysop's names) and 13 are the board's alone.

constexpr int kLines = 13;
constexpr int kLocation = 40;  // the reader's number in the error log
constexpr int kTimeLine = 12;

void Read(const DropText& t, DoorSession& s) {
  s.BoardName = t[1];
  // The speed first: the port check of line 4 may make the call local.
  const std::size_t blank = t[5].find(' ');
  if (blank != std::string::npos) s.BaudRate = t[5].substr(0, blank);
  ReadComPort(s, t[4]);
  s.RecordLockingText = t[6];
  s.FirstName = t[7];
  s.LastName = t[8];
  s.UserCity = t[9];
  s.GraphicsText = t[10];
  s.ColorOn = t[10] == "0" ? 0 : -1;
  s.SecurityLevel = t.LongInt(11);
  s.StartTimeLeft = t.Int(kTimeLine);

  s.UserName = s.FirstName + " " + s.LastName;
  s.NodeNumber = DorinfoNode(s.DropFilePath);
  s.LocalDisplay = -1;
  s.PortSpeed = s.BaudRate;
  LogonNow(s);
  s.LastCallDate = "01-01-80";
}

void Write(const DoorSession& s, DropText& t) {
  t.Resize(t[13].empty() ? kLines - 1 : kLines);
  PutLong(t, 11, s.SecurityLevel, Sign::kSpace);
  PutInt(t, kTimeLine, s.TimeLeft, Sign::kSpace);
}

}  // namespace

int DorinfoNode(const std::string& path) {
  const std::string last12 = path.size() > 12 ? path.substr(path.size() - 12) : path;
  if (last12.size() < 8) return 1;
  const char c = last12[7];
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return 10 + (c - 'A');
  if (c >= 'a' && c <= 'z') return 10 + (c - 'a');
  return 1;
}

const TextFormat kDorinfoDefFormat = {kDorinfoDef,   kLocation, kLines, kTimeLine,
                                      /*trim=*/true, Read,      Write};

}  // namespace gatehouse
