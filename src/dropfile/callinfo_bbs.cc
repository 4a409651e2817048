#include "dropfile/callinfo_bbs.h"

#include <array>
#include <string>
#include <string_view>

#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

// Line table (values trimmed). Managed lines, written back from the
// session: 4, 5 and 9; every other line goes back as the board wrote it.
//
//   1  full name                       UserName
//   2  speed code (below)              BaudRate: the code's speed, other text as read
//   3  city                            UserCity
//   4  security level                  SecurityLevel      managed
//   5  minutes left                    StartTimeLeft      TimeLeft
//   6  "COLOR" or another word         GraphicsText, ColorOn
//   7  password                        Password
//   8  user record number              UserRecord
//   9  minutes used                    -                  MinutesUsed
//  11  logon time, starting HH:MM      LogonTime (first 5 characters), LogonMinute
//  12  conferences                     ConferencesJoined
//  13  files downloaded today          FilesDownloadedToday
//  14  daily download limit, kilobytes DailyDownloadLimitK
//  15  kilobytes downloaded today      DailyDownloadK
//  17  phone                           HomePhone
//  18  last call, starting MM/DD/YY    LastCallDate (first 8 characters, "/" as "-")
//  19  expert mode                     ExpertMode
//  20  default protocol                Protocol
//  21  last new-files scan date        LastScanDate
//  22  number of calls                 TimesOn
//  23  page length                     PageLength
//  25  total uploads                   Uploads
//  26  total downloads                 Downloads
//  28  "LOCAL" (any case) for a local caller   BaudRate "LOCAL"
//  29  COM port name or number         ComPortText, ComPort; outside 1..15 a local call
//  30  birth date                      BirthDate
//  31  DTE speed, optional             PortSpeed
//  33  connection, optional            ConnectText; "MNP" in it: ErrorCorrected -1
//  35  node number, optional           NodeNumber; 1 when empty or below 1
// Lines 10, 16, 24, 27, 32, 34 and 36 are the board's alone.

constexpr int kLines = 36;
constexpr int kLocation = 20;  // the reader's number in the error log
constexpr int kTimeLine = 5;

// Connect speed codes of line 2.
struct SpeedCode {
  std::string_view code;
  std::string_view speed;
};
constexpr std::array<SpeedCode, 6> kSpeedCodes = {{
    {"0", "2400"},
    {"1", "300"},
    {"2", "1200"},
    {"3", "9600"},
    {"4", "19200"},
    {"5", "LOCAL"},
}};

std::string SpeedOfCode(const std::string& v) {
  for (const SpeedCode& c : kSpeedCodes) {
    if (c.code == v) return std::string(c.speed);
  }
  return v;
}

void Read(const DropText& t, DoorSession& s) {
  s.UserName = t[1];
  s.BaudRate = SpeedOfCode(t[2]);
  s.UserCity = t[3];
  s.SecurityLevel = t.LongInt(4);
  s.StartTimeLeft = t.Int(kTimeLine);
  s.GraphicsText = t[6];
  s.ColorOn = t[6] == "COLOR" ? -1 : 0;
  s.Password = t[7];
  s.UserRecord = t.Int(8);
  s.LogonTime = TrimBlanks(std::string_view(t[11]).substr(0, 5));
  s.LogonMinute = HhMmToMinutes(s.LogonTime);
  s.ConferencesJoined = t[12];
  s.FilesDownloadedToday = t.LongInt(13);
  s.DailyDownloadLimitK = t.LongInt(14);
  s.DailyDownloadK = t.LongInt(15);
  s.HomePhone = t[17];
  std::string date = t[18].substr(0, 8);
  for (char& c : date) {
    if (c == '/') c = '-';
  }
  s.LastCallDate = date;
  s.ExpertMode = t[19];
  s.Protocol = t[20];
  s.LastScanDate = t[21];
  s.TimesOn = t.Int(22);
  s.PageLength = t.Int(23);
  s.Uploads = t.LongInt(25);
  s.Downloads = t.LongInt(26);
  if (UpperCase(t[28]) == "LOCAL") s.BaudRate = "LOCAL";
  ReadComPort(s, t[29]);
  s.BirthDate = t[30];
  if (!t[31].empty()) s.PortSpeed = t[31];
  if (!t[33].empty()) {
    s.ConnectText = t[33];
    if (t[33].find("MNP") != std::string::npos) s.ErrorCorrected = -1;
  }
  s.NodeNumber = t[35].empty() ? 1 : t.Int(35);
  if (s.NodeNumber < 1) s.NodeNumber = 1;
  s.LocalDisplay = -1;
}

void Write(const DoorSession& s, DropText& t) {
  t.Resize(kLines);
  PutLong(t, 4, s.SecurityLevel);
  PutInt(t, kTimeLine, s.TimeLeft);
  t.Put(9, Decimal(s.MinutesUsed));
}

}  // namespace

const TextFormat kCallinfoBbsFormat = {kCallinfoBbs,  kLocation, kLines, kTimeLine,
                                       /*trim=*/true, Read,      Write};

}  // namespace gatehouse
