#include "dropfile/door_sys.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dropfile/line_table.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

constexpr int kLines = 52;
constexpr int kLocation = 30;  // the reader's number in the error log

template <int DoorSession::*F>
constexpr LineRule Int = IntLine<kLocation, F>;
template <Long DoorSession::*F>
constexpr LineRule LongNum = LongLine<kLocation, F>;

// A flag(-1) field kept as "Y" or "N".
template <int DoorSession::*F>
constexpr LineRule YesNo{[](DoorSession& s, const std::string& v) { s.*F = v == "Y" ? -1 : 0; },
                         [](const DoorSession& s) { return std::string(s.*F == -1 ? "Y" : "N"); }};

// Line 1: the port as the board names it. A port outside 1..15 makes the
// call local; this runs after line 2 has set BaudRate.
constexpr LineRule kComPort{[](DoorSession& s, const std::string& v) {
                              s.ComPortText = v;
                              s.ComPort = PortNumber(v, kLocation);
                              if (s.ComPort < 1 || s.ComPort > 15) {
                                s.ComPort = 0;
                                s.BaudRate = "LOCAL";
                              }
                            },
                            [](const DoorSession& s) { return s.ComPortText; }};

constexpr LineRule kBaud{
    [](DoorSession& s, const std::string& v) { s.DoorSysBaud = s.BaudRate = v; },
    [](const DoorSession& s) { return s.DoorSysBaud; }};

// MM/DD/YY (or MM/DD/YYYY) to MM-DD-YY.
constexpr LineRule kLastCallDate{
    [](DoorSession& s, const std::string& v) {
      const std::string year = v.size() > 2 ? v.substr(v.size() - 2) : v;
      s.LastCallDate = v.substr(0, 2) + "-" + (v.size() > 3 ? v.substr(3, 2) : "") + "-" + year;
    },
    [](const DoorSession& s) { return s.LastCallDate; }};

// Minutes left: read as the start value, written as what is left now.
constexpr LineRule kMinutesLeft{
    [](DoorSession& s, const std::string& v) { s.StartTimeLeft = ToInt(v, kLocation); },
    [](const DoorSession& s) { return Decimal(s.TimeLeft); }};

constexpr LineRule kGraphics{[](DoorSession& s, const std::string& v) {
                               s.GraphicsText = v;
                               s.ColorOn = v == "GR" ? -1 : 0;
                             },
                             [](const DoorSession& s) { return s.GraphicsText; }};

std::string WithoutLeadingBlanks(const std::string& text) {
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

constexpr LineRule kConference{
    [](DoorSession& s, const std::string& v) { s.Conference = v; },
    [](const DoorSession& s) { return WithoutLeadingBlanks(s.Conference); }};

constexpr LineRule kErrorCorrected{
    [](DoorSession& s, const std::string& v) { s.ErrorCorrected = v == "Y" ? 1 : 0; },
    [](const DoorSession& s) { return std::string(s.ErrorCorrected == 1 ? "Y" : "N"); }};

constexpr LineRule kLogonTime{[](DoorSession& s, const std::string& v) {
                                s.LogonTime = v;
                                s.LogonMinute = HhMmToMinutes(v, kLocation);
                              },
                              [](const DoorSession& s) { return s.LogonTime; }};

using S = DoorSession;

// Lines 1 to 52, in file order.
constexpr std::array<LineRule, kLines> kTable = {
    kComPort,                           // 1  COM port name
    kBaud,                              // 2  connect speed
    Int<&S::DataBits>,                  // 3  data bits
    Int<&S::NodeNumber>,                // 4  node number
    TextLine<&S::PortSpeed>,            // 5  DTE speed
    YesNo<&S::LocalDisplay>,            // 6  local screen display
    YesNo<&S::PrinterOn>,               // 7  printer
    YesNo<&S::PageBell>,                // 8  page bell
    YesNo<&S::CallerAlarm>,             // 9  caller alarm
    TextLine<&S::UserName>,             // 10 full name
    TextLine<&S::UserCity>,             // 11 city
    TextLine<&S::HomePhone>,            // 12 home phone
    TextLine<&S::DataPhone>,            // 13 business/data phone
    TextLine<&S::Password>,             // 14 password
    LongNum<&S::SecurityLevel>,         // 15 security level
    Int<&S::TimesOn>,                   // 16 number of calls
    kLastCallDate,                      // 17 last call date
    TextLine<&S::SecondsLeftText>,      // 18 seconds left, written back as read
    kMinutesLeft,                       // 19 minutes left
    kGraphics,                          // 20 graphics mode
    Int<&S::PageLength>,                // 21 page length
    TextLine<&S::ExpertMode>,           // 22 expert mode
    TextLine<&S::ConferencesJoined>,    // 23 conferences registered
    kConference,                        // 24 conference exited from
    TextLine<&S::ExpirationDate>,       // 25 expiry date
    Int<&S::UserRecord>,                // 26 user record number
    TextLine<&S::Protocol>,             // 27 default protocol
    LongNum<&S::Uploads>,               // 28 total uploads
    LongNum<&S::Downloads>,             // 29 total downloads
    LongNum<&S::DailyDownloadK>,        // 30 kilobytes downloaded today
    LongNum<&S::DailyDownloadLimitK>,   // 31 daily download limit
    TextLine<&S::BirthDate>,            // 32 birth date
    TextLine<&S::MainDir>,              // 33 main directory
    TextLine<&S::GenDir>,               // 34 general directory
    TextLine<&S::DoorSysSysopName>,     // 35 sysop's name
    TextLine<&S::UserAlias>,            // 36 alias
    TextLine<&S::EventTime>,            // 37 event time
    kErrorCorrected,                    // 38 error-correcting connection
    TextLine<&S::AnsiNgText>,           // 39 ANSI in non-graphics mode
    TextLine<&S::RecordLockingText>,    // 40 record locking
    Int<&S::DefaultColor>,              // 41 board default colour
    Int<&S::TimeCredits>,               // 42 time credits
    TextLine<&S::LastScanDate>,         // 43 last new-files scan date
    kLogonTime,                         // 44 time of this call
    TextLine<&S::LastCallTime>,         // 45 time of last call
    Int<&S::DailyFileLimit>,            // 46 maximum files a day
    LongNum<&S::FilesDownloadedToday>,  // 47 files downloaded today
    LongNum<&S::UploadK>,               // 48 total kilobytes uploaded
    LongNum<&S::DownloadK>,             // 49 total kilobytes downloaded
    TextLine<&S::UserComment>,          // 50 user comment
    Int<&S::DoorsOpened>,               // 51 doors opened
    Int<&S::MessagesLeft>,              // 52 messages left
};

}  // namespace

void ReadDoorSys() {
  DoorSession& s = Session();
  s.DropFileType = kDoorSys;
  CheckDropFile(s.DropFilePath, kLocation);
  const DropLines lines(s.DropFilePath, kLines, /*trim=*/true, kLocation);
  // The speed first: the port check of line 1 may override it with "LOCAL".
  kTable[1].read(s, lines[2]);
  kTable[0].read(s, lines[1]);
  for (int n = 3; n <= kLines; ++n) kTable[n - 1].read(s, lines[n]);
  if (s.LogonTime.empty()) {
    s.LogonTime = TimeNowHhMm();
    s.LogonMinute = HhMmToMinutes(s.LogonTime, kLocation);
  }
}

void WriteDoorSys() {
  const DoorSession& s = Session();
  // Lines 33 and 34 are written only when the file read had them; without
  // them the file ends early, as the board wrote it.
  int last = 32;
  if (!s.MainDir.empty()) last = s.GenDir.empty() ? 33 : kLines;
  std::vector<std::string> out;
  out.reserve(last);
  for (int n = 1; n <= last; ++n) out.push_back(kTable[n - 1].write(s));
  WriteDropLines(s.DropFilePath, out, kLocation);
}

}  // namespace gatehouse
