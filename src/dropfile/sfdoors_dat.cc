#include "dropfile/sfdoors_dat.h"

#include <array>
#include <string>
#include <vector>

#include "door/errors.h"
#include "dropfile/line_table.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

constexpr int kLines = 33;
constexpr int kLocation = 120;  // the reader's number in the error log

template <int DoorSession::*F>
constexpr LineRule Int = IntLine<kLocation, F>;
template <Long DoorSession::*F>
constexpr LineRule LongNum = LongLine<kLocation, F>;

bool IsTrue(const std::string& text) { return UpperCase(text) == "TRUE"; }

// Whether the number at the start of `text` is 0. A number too large for any
// field is not 0: a fast modem never reads as a local call.
bool IsZero(const std::string& text) {
  try {
    return ToLong(text, kLocation) == 0;
  } catch (const DoorError&) {
    return false;
  }
}

// Line 5: connect speed, 0 for a caller at the board's console.
constexpr LineRule kSpeed{
    [](DoorSession& s, const std::string& v) { s.BaudRate = IsZero(v) ? "LOCAL" : v; },
    [](const DoorSession& s) { return s.BaudRate == "LOCAL" ? std::string("0") : s.BaudRate; }};

// Minutes left: read as the start value, written as what is left now.
constexpr LineRule kMinutesLeft{
    [](DoorSession& s, const std::string& v) { s.StartTimeLeft = ToInt(v, kLocation); },
    [](const DoorSession& s) { return Decimal(s.TimeLeft); }};

constexpr LineRule kAnsi{[](DoorSession& s, const std::string& v) {
                           s.SfAnsiText = v;
                           if (IsTrue(v)) s.AnsiOn = s.ColorOn = -1;
                         },
                         [](const DoorSession& s) { return s.SfAnsiText; }};

// Line 15: logon time as seconds since midnight; shown as H:M (9:5).
constexpr LineRule kLogonSeconds{[](DoorSession& s, const std::string& v) {
                                   s.LogonSeconds = ToLong(v, kLocation);
                                   s.LogonTime = Decimal(s.LogonSeconds / 3600) + ":" +
                                                 Decimal(s.LogonSeconds % 3600 / 60);
                                 },
                                 [](const DoorSession& s) { return Decimal(s.LogonSeconds); }};

constexpr LineRule kErrorCorrected{
    [](DoorSession& s, const std::string& v) {
      if (IsTrue(v)) s.ErrorCorrected = 1;
    },
    [](const DoorSession& s) { return std::string(s.ErrorCorrected == 1 ? "TRUE" : "FALSE"); }};

using S = DoorSession;

// Lines 1 to 33, in file order.
constexpr std::array<LineRule, kLines> kTable = {
    Int<&S::UserRecord>,                // 1  user record number
    TextLine<&S::UserName>,             // 2  full name
    TextLine<&S::Password>,             // 3  password
    TextLine<&S::FirstName>,            // 4  first name
    kSpeed,                             // 5  connect speed, 0 = local
    Int<&S::ComPort>,                   // 6  COM port number
    kMinutesLeft,                       // 7  minutes left
    LongNum<&S::SfLine8>,               // 8
    TextLine<&S::SfLine9>,              // 9
    kAnsi,                              // 10 ANSI: TRUE or not
    LongNum<&S::SecurityLevel>,         // 11 security level
    LongNum<&S::Uploads>,               // 12 total uploads
    LongNum<&S::Downloads>,             // 13 total downloads
    Int<&S::TimeAllowed>,               // 14 minutes allowed per day
    kLogonSeconds,                      // 15 logon time, seconds since midnight
    LongNum<&S::SfLine16>,              // 16
    TextLine<&S::SfLine17>,             // 17
    TextLine<&S::SfLine18>,             // 18
    TextLine<&S::SfLine19>,             // 19
    TextLine<&S::SfLine20>,             // 20
    kErrorCorrected,                    // 21 error-correcting connection
    TextLine<&S::SfLine22>,             // 22
    TextLine<&S::SfLine23>,             // 23
    Int<&S::NodeNumber>,                // 24 node number
    LongNum<&S::SfLine25>,              // 25
    LongNum<&S::FilesDownloadedToday>,  // 26 files downloaded today
    LongNum<&S::DailyDownloadLimitK>,   // 27 daily download limit in kilobytes
    LongNum<&S::DailyDownloadK>,        // 28 kilobytes downloaded today
    LongNum<&S::UploadK>,               // 29 total kilobytes uploaded
    LongNum<&S::DownloadK>,             // 30 total kilobytes downloaded
    TextLine<&S::HomePhone>,            // 31 phone
    TextLine<&S::UserCity>,             // 32 city
    TextLine<&S::FossilLine>,           // 33 optional last line
};

}  // namespace

void ReadSfdoorsDat() {
  DoorSession& s = Session();
  s.DropFileType = kSfdoorsDat;
  s.LocalDisplay = -1;
  s.LastCallDate = TodayMmDdYy();
  s.LogonTime = TimeNowHhMm();
  s.LogonMinute = HhMmToMinutes(s.LogonTime, kLocation);
  s.TimesOn = 1;
  CheckDropFile(s.DropFilePath, kLocation);
  const DropLines lines(s.DropFilePath, kLines, /*trim=*/true, kLocation);
  for (int n = 1; n <= kLines; ++n) kTable[n - 1].read(s, lines[n]);
}

void WriteSfdoorsDat() {
  const DoorSession& s = Session();
  // Line 33 only when the board wrote one.
  const int last = s.FossilLine.empty() ? kLines - 1 : kLines;
  std::vector<std::string> out;
  out.reserve(last);
  for (int n = 1; n <= last; ++n) out.push_back(kTable[n - 1].write(s));
  WriteDropLines(s.DropFilePath, out, kLocation);
}

}  // namespace gatehouse
