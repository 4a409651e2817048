#include "dropfile/tribbs_sys.h"

#include <string>

#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

// Line table (values as read, blanks kept, unless trimmed). Managed lines,
// written back from the session: 4, 6 and 7; every other line goes back as
// the board wrote it.
//
//   1  user record number              UserRecord
//   2  full name                       UserName; FirstName up to its first blank
//   3  password                        Password
//   4  security level                  SecurityLevel      managed
//   5  expert mode                     ExpertMode, trimmed
//   6  ANSI, "Y" (trimmed) or not      AnsiOn             managed
//   7  minutes left                    StartTimeLeft      TimeLeft
//   8  phone                           HomePhone
//   9  city                            UserCity
//  10  birth date                      BirthDate
//  11  node number                     NodeNumber
//  12  COM port number                 ComPort
//  13  connect speed, "0" = local      BaudRate ("LOCAL" for "0")
//  14  port speed, "0" = as line 13    PortSpeed
//  16  error-correcting connection, Y  ErrorCorrected (-1 or 0)
//  17  board name                      BoardName
//  18  sysop's name                    SysopName, trimmed
// Line 15 is the board's alone.

constexpr int kLines = 18;
constexpr int kLocation = 73;  // the reader's number in the error log
constexpr int kTimeLine = 7;

void Read(const DropText& t, DoorSession& s) {
  s.UserRecord = t.Int(1);
  s.UserName = t[2];
  const std::size_t blank = t[2].find(' ');
  if (blank != std::string::npos) s.FirstName = t[2].substr(0, blank);
  s.Password = t[3];
  s.SecurityLevel = t.LongInt(4);
  s.ExpertMode = TrimBlanks(t[5]);
  s.AnsiOn = TrimBlanks(t[6]) == "Y" ? -1 : 0;
  s.StartTimeLeft = t.Int(kTimeLine);
  s.HomePhone = t[8];
  s.UserCity = t[9];
  s.BirthDate = t[10];
  s.NodeNumber = t.Int(11);
  s.ComPort = t.Int(12);
  s.BaudRate = t[13] == "0" ? "LOCAL" : t[13];
  s.PortSpeed = t[14] == "0" ? s.BaudRate : t[14];
  s.ErrorCorrected = TrimBlanks(t[16]) == "Y" ? -1 : 0;
  s.BoardName = t[17];
  s.SysopName = TrimBlanks(t[18]);

  s.LocalDisplay = -1;
  LogonNow(s);
  s.LastCallDate = "01-01-80";
}

void Write(const DoorSession& s, DropText& t) {
  t.Resize(kLines);
  PutLong(t, 4, s.SecurityLevel);
  PutYesNo(t, 6, s.AnsiOn);
  PutInt(t, kTimeLine, s.TimeLeft);
}

}  // namespace

const TextFormat kTribbsSysFormat = {kTribbsSys,     kLocation, kLines, kTimeLine,
                                     /*trim=*/false, Read,      Write};

}  // namespace gatehouse
