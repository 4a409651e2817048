#include "dropfile/sfdoors_dat.h"

#include <string>

#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

// Line table (values trimmed; "TRUE" in any letter case). Managed lines,
// written back from the session: 7 and 11; every other line goes back as
// the board wrote it.
//
//   1  user record number                  UserRecord
//   2  full name                           UserName
//   3  password                            Password
//   4  first name                          FirstName
//   5  connect speed, 0 = local            BaudRate ("LOCAL" for 0)
//   6  COM port number                     ComPort
//   7  minutes left                        StartTimeLeft      TimeLeft
//  10  ANSI, "TRUE" or not                 AnsiOn and ColorOn -1 when TRUE
//  11  security level                      SecurityLevel      managed
//  12  total uploads                       Uploads
//  13  total downloads                     Downloads
//  14  minutes allowed per day             TimeAllowed
//  15  logon time, seconds since midnight  LogonSeconds; LogonTime as H:M
//  21  error-correcting connection, TRUE   ErrorCorrected 1
//  24  node number                         NodeNumber
//  26  files downloaded today              FilesDownloadedToday
//  27  daily download limit, kilobytes     DailyDownloadLimitK
//  28  kilobytes downloaded today          DailyDownloadK
//  29  total kilobytes uploaded            UploadK
//  30  total kilobytes downloaded          DownloadK
//  31  phone                               HomePhone
//  32  city                                UserCity
// Lines 8, 9, 16-20, 22, 23, 25 and 33 are the board's alone.

constexpr int kLines = 33;
constexpr int kLocation = 120;  // the reader's number in the error log
constexpr int kTimeLine = 7;

bool IsTrue(const std::string& text) { return UpperCase(text) == "TRUE"; }

void Read(const DropText& t, DoorSession& s) {
  s.LocalDisplay = -1;
  s.LastCallDate = TodayMmDdYy();
  LogonNow(s);

  s.UserRecord = t.Int(1);
  s.UserName = t[2];
  s.Password = t[3];
  s.FirstName = t[4];
  s.BaudRate = t.LongInt(5) == 0 ? "LOCAL" : t[5];
  s.ComPort = t.Int(6);
  s.StartTimeLeft = t.Int(kTimeLine);
  if (IsTrue(t[10])) s.AnsiOn = s.ColorOn = -1;
  s.SecurityLevel = t.LongInt(11);
  s.Uploads = t.LongInt(12);
  s.Downloads = t.LongInt(13);
  s.TimeAllowed = t.Int(14);
  // The logon time shown; LogonMinute keeps the time the door started.
  s.LogonSeconds = t.LongInt(15);
  s.LogonTime = Decimal(s.LogonSeconds / 3600) + ":" + Decimal(s.LogonSeconds % 3600 / 60);
  if (IsTrue(t[21])) s.ErrorCorrected = 1;
  s.NodeNumber = t.Int(24);
  s.FilesDownloadedToday = t.LongInt(26);
  s.DailyDownloadLimitK = t.LongInt(27);
  s.DailyDownloadK = t.LongInt(28);
  s.UploadK = t.LongInt(29);
  s.DownloadK = t.LongInt(30);
  s.HomePhone = t[31];
  s.UserCity = t[32];
}

void Write(const DoorSession& s, DropText& t) {
  t.Resize(t[33].empty() ? kLines - 1 : kLines);
  PutInt(t, kTimeLine, s.TimeLeft);
  PutLong(t, 11, s.SecurityLevel);
}

}  // namespace

const TextFormat kSfdoorsDatFormat = {kSfdoorsDat,   kLocation, kLines, kTimeLine,
                                      /*trim=*/true, Read,      Write};

}  // namespace gatehouse
