#include "dropfile/userinfo_dat.h"

#include <string>
#include <string_view>

#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

// Line table (values trimmed). The managed line, written back from the
// session: 8; every other line goes back as the board wrote it.
//
//   1  full name                      UserName
//   2  connect speed                  BaudRate (over the DOOR.SYS speed and port)
//   5  error-correcting connection, Y ErrorCorrected (1 or 0)
//   6  logon time, starting HH:MM     LogonTime (first 5 characters), LogonMinute
//   8  minutes left                   StartTimeLeft      TimeLeft
//  15  alias                          UserAlias
//  19  last new-files scan date       LastScanDate
// Lines 3, 4, 7 and 9-14, 16-18 are the board's alone.

constexpr int kLines = 19;
constexpr int kLocation = 75;  // the reader's number in the error log
constexpr int kTimeLine = 8;

void Read(const DropText& t, DoorSession& s) {
  s.UserName = t[1];
  s.BaudRate = t[2];
  s.ErrorCorrected = t[5] == "Y" ? 1 : 0;
  s.LogonTime = TrimBlanks(std::string_view(t[6]).substr(0, 5));
  s.LogonMinute = HhMmToMinutes(s.LogonTime);
  s.StartTimeLeft = t.Int(kTimeLine);
  s.UserAlias = t[15];
  s.LastScanDate = t[19];
}

void Write(const DoorSession& s, DropText& t) {
  t.Resize(kLines);
  PutInt(t, kTimeLine, s.TimeLeft);
}

}  // namespace

const TextFormat kUserinfoDatFormat = {kUserinfoDat,  kLocation, kLines, kTimeLine,
                                       /*trim=*/true, Read,      Write};

}  // namespace gatehouse
