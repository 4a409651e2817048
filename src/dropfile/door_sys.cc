#include "dropfile/door_sys.h"

#include <string>

#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

// Line table (values trimmed; "Y/N": -1 when the line is "Y", else 0).
// Managed lines, written back from the session: 6-9, 15, 17 and 19; every
// other line goes back as the board wrote it.
//
//   1  COM port name (COM1:, COM0: local)  ComPortText, ComPort; outside 1..15 a local call
//   2  connect speed                       BaudRate (before the port check of line 1)
//   4  node number                         NodeNumber
//   5  DTE speed                           PortSpeed
//   6  local screen display, Y/N           LocalDisplay       managed
//   7  printer, Y/N                        PrinterOn          managed
//   8  page bell, Y/N                      PageBell           managed
//   9  caller alarm, Y/N                   CallerAlarm        managed
//  10  full name                           UserName
//  11  city                                UserCity
//  12  home phone                          HomePhone
//  13  business/data phone                 DataPhone
//  14  password                            Password
//  15  security level                      SecurityLevel      managed
//  16  number of calls                     TimesOn
//  17  last call date, MM/DD/YY            LastCallDate as MM-DD-YY, written so
//  19  minutes left                        StartTimeLeft      TimeLeft
//  20  graphics mode ("GR")                GraphicsText, ColorOn
//  21  page length                         PageLength
//  22  expert mode                         ExpertMode
//  23  conferences registered              ConferencesJoined
//  24  conference exited from              Conference
//  25  expiry date                         ExpirationDate
//  26  user record number                  UserRecord
//  27  default protocol                    Protocol
//  28  total uploads                       Uploads
//  29  total downloads                     Downloads
//  30  kilobytes downloaded today          DailyDownloadK
//  31  daily download limit, kilobytes     DailyDownloadLimitK
//  32  birth date                          BirthDate
//  36  alias                               UserAlias
//  38  error-correcting connection, Y      ErrorCorrected (1 or 0)
//  40  record locking                      RecordLockingText
//  43  last new-files scan date            LastScanDate
//  44  time of this call, HH:MM            LogonTime, LogonMinute (the time now when empty)
//  47  files downloaded today              FilesDownloadedToday
//  48  total kilobytes uploaded            UploadK
//  49  total kilobytes downloaded          DownloadK
//  50  user comment                        UserComment
//  52  messages left                       MessagesLeft
// Lines 3, 18, 33-35, 37, 39, 41, 42, 45, 46 and 51 are the board's alone.

constexpr int kLines = 52;
constexpr int kLocation = 30;  // the reader's number in the error log
constexpr int kTimeLine = 19;

int YesNo(const std::string& v) { return v == "Y" ? -1 : 0; }

// MM/DD/YY (or MM/DD/YYYY) as MM-DD-YY. An empty line has no date.
std::string LastCallDate(const std::string& v) {
  if (v.empty()) return "";
  const std::string year = v.size() > 2 ? v.substr(v.size() - 2) : v;
  return v.substr(0, 2) + "-" + (v.size() > 3 ? v.substr(3, 2) : "") + "-" + year;
}

void Read(const DropText& t, DoorSession& s) {
  // The speed first: the port check of line 1 may make the call local.
  s.BaudRate = t[2];
  ReadComPort(s, t[1]);
  s.NodeNumber = t.Int(4);
  s.PortSpeed = t[5];
  s.LocalDisplay = YesNo(t[6]);
  s.PrinterOn = YesNo(t[7]);
  s.PageBell = YesNo(t[8]);
  s.CallerAlarm = YesNo(t[9]);
  s.UserName = t[10];
  s.UserCity = t[11];
  s.HomePhone = t[12];
  s.DataPhone = t[13];
  s.Password = t[14];
  s.SecurityLevel = t.LongInt(15);
  s.TimesOn = t.Int(16);
  s.LastCallDate = LastCallDate(t[17]);
  s.StartTimeLeft = t.Int(kTimeLine);
  s.GraphicsText = t[20];
  s.ColorOn = t[20] == "GR" ? -1 : 0;
  s.PageLength = t.Int(21);
  s.ExpertMode = t[22];
  s.ConferencesJoined = t[23];
  s.Conference = t[24];
  s.ExpirationDate = t[25];
  s.UserRecord = t.Int(26);
  s.Protocol = t[27];
  s.Uploads = t.LongInt(28);
  s.Downloads = t.LongInt(29);
  s.DailyDownloadK = t.LongInt(30);
  s.DailyDownloadLimitK = t.LongInt(31);
  s.BirthDate = t[32];
  s.UserAlias = t[36];
  s.ErrorCorrected = t[38] == "Y" ? 1 : 0;
  s.RecordLockingText = t[40];
  s.LastScanDate = t[43];
  s.LogonTime = t[44];
  if (s.LogonTime.empty()) s.LogonTime = TimeNowHhMm();
  s.LogonMinute = HhMmToMinutes(s.LogonTime);
  s.FilesDownloadedToday = t.LongInt(47);
  s.UploadK = t.LongInt(48);
  s.DownloadK = t.LongInt(49);
  s.UserComment = t[50];
  s.MessagesLeft = t.Int(52);
}

void Write(const DoorSession& s, DropText& t) {
  // Lines 33 and 34 are written only when the file read had them; without
  // them the file ends early, as the board wrote it.
  int last = 32;
  if (!t[33].empty()) last = t[34].empty() ? 33 : kLines;
  t.Resize(last);
  PutYesNo(t, 6, s.LocalDisplay);
  PutYesNo(t, 7, s.PrinterOn);
  PutYesNo(t, 8, s.PageBell);
  PutYesNo(t, 9, s.CallerAlarm);
  PutLong(t, 15, s.SecurityLevel);
  if (!t[17].empty()) t.Put(17, s.LastCallDate);
  PutInt(t, kTimeLine, s.TimeLeft);
}

}  // namespace

const TextFormat kDoorSysFormat = {kDoorSys,      kLocation, kLines, kTimeLine,
                                   /*trim=*/true, Read,      Write};

}  // namespace gatehouse
