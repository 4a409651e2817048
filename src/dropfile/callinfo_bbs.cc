#include "dropfile/callinfo_bbs.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dropfile/line_table.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

constexpr int kLines = 36;
constexpr int kLocation = 20;  // the reader's number in the error log

// Connect speed codes of line 2, in both directions.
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

template <int DoorSession::*F>
constexpr LineRule Int = IntLine<kLocation, F>;
template <Long DoorSession::*F>
constexpr LineRule LongNum = LongLine<kLocation, F>;

// An optional line: an empty one leaves the field as it was.
template <std::string DoorSession::*F>
constexpr LineRule Optional{[](DoorSession& s, const std::string& v) {
                              if (!v.empty()) s.*F = v;
                            },
                            [](const DoorSession& s) { return s.*F; }};

// Line 2: a known code becomes its speed; anything else is kept as read and
// written back as read, so the lines after it keep their numbers.
constexpr LineRule kSpeed{[](DoorSession& s, const std::string& v) {
                            s.BaudRate = v;
                            for (const SpeedCode& c : kSpeedCodes) {
                              if (c.code == v) s.BaudRate = c.speed;
                            }
                          },
                          [](const DoorSession& s) {
                            for (const SpeedCode& c : kSpeedCodes) {
                              if (c.speed == s.BaudRate) return std::string(c.code);
                            }
                            return s.BaudRate;
                          }};

// Minutes left: read as the start value, written as what is left now.
constexpr LineRule kMinutesLeft{
    [](DoorSession& s, const std::string& v) { s.StartTimeLeft = ToInt(v, kLocation); },
    [](const DoorSession& s) { return Decimal(s.TimeLeft); }};

constexpr LineRule kColour{[](DoorSession& s, const std::string& v) {
                             s.GraphicsText = v;
                             s.ColorOn = v == "COLOR" ? -1 : 0;
                           },
                           [](const DoorSession& s) { return s.GraphicsText; }};

// Line 9: the board's figure is not used; the door writes its own.
constexpr LineRule kMinutesUsed{[](DoorSession&, const std::string&) {},
                                [](const DoorSession& s) { return Decimal(s.MinutesUsed); }};

// Line 11 starts with the logon time as HH:MM; the whole line goes back.
constexpr LineRule kLogonStamp{[](DoorSession& s, const std::string& v) {
                                 s.LogonStamp = v;
                                 s.LogonTime = TrimBlanks(std::string_view(v).substr(0, 5));
                                 s.LogonMinute = HhMmToMinutes(s.LogonTime, kLocation);
                               },
                               [](const DoorSession& s) { return s.LogonStamp; }};

// Line 18 starts with the last call's date as MM/DD/YY.
constexpr LineRule kLastCall{[](DoorSession& s, const std::string& v) {
                               s.CallInfoLine18 = v;
                               std::string date = v.substr(0, 8);
                               for (char& c : date) {
                                 if (c == '/') c = '-';
                               }
                               s.LastCallDate = date;
                             },
                             [](const DoorSession& s) { return s.CallInfoLine18; }};

constexpr LineRule kLocalWord{[](DoorSession& s, const std::string& v) {
                                s.CallInfoLine28 = v;
                                if (UpperCase(v) == "LOCAL") s.BaudRate = "LOCAL";
                              },
                              [](const DoorSession& s) { return s.CallInfoLine28; }};

// Line 29: the port as the board names it; one outside 1..15 makes the call
// local.
constexpr LineRule kComPort{[](DoorSession& s, const std::string& v) {
                              s.ComPortText = v;
                              s.ComPort = PortNumber(v, kLocation);
                              if (s.ComPort < 1 || s.ComPort > 15) {
                                s.ComPort = 0;
                                s.BaudRate = "LOCAL";
                              }
                            },
                            [](const DoorSession& s) { return s.ComPortText; }};

// Line 33: an "MNP" anywhere in it marks an error-correcting connection.
constexpr LineRule kConnect{[](DoorSession& s, const std::string& v) {
                              if (v.empty()) return;
                              s.ConnectText = v;
                              if (v.find("MNP") != std::string::npos) s.ErrorCorrected = -1;
                            },
                            [](const DoorSession& s) { return s.ConnectText; }};

// Line 35: the node, 1 when the line is empty or gives 0 or less.
constexpr LineRule kNode{[](DoorSession& s, const std::string& v) {
                           s.NodeNumber = 1;
                           if (v.empty()) return;
                           s.NodeNumber = ToInt(v, kLocation);
                           if (s.NodeNumber < 1) s.NodeNumber = 1;
                         },
                         [](const DoorSession& s) { return Decimal(s.NodeNumber); }};

using S = DoorSession;

// Lines 1 to 36, in file order.
constexpr std::array<LineRule, kLines> kTable = {
    TextLine<&S::UserName>,             // 1  full name
    kSpeed,                             // 2  speed code
    TextLine<&S::UserCity>,             // 3  city
    LongNum<&S::SecurityLevel>,         // 4  security level
    kMinutesLeft,                       // 5  minutes left
    kColour,                            // 6  "COLOR" or another word
    TextLine<&S::Password>,             // 7  password
    Int<&S::UserRecord>,                // 8  user record number
    kMinutesUsed,                       // 9  minutes used
    TextLine<&S::CallInfoLine10>,       // 10 as read
    kLogonStamp,                        // 11 logon time
    TextLine<&S::ConferencesJoined>,    // 12 conferences
    LongNum<&S::FilesDownloadedToday>,  // 13 files downloaded today
    LongNum<&S::DailyDownloadLimitK>,   // 14 daily download limit
    LongNum<&S::DailyDownloadK>,        // 15 kilobytes downloaded today
    LongNum<&S::CallInfoLine16>,        // 16 as read, a number
    TextLine<&S::HomePhone>,            // 17 phone
    kLastCall,                          // 18 date (and time) of the last call
    TextLine<&S::ExpertMode>,           // 19 expert mode
    TextLine<&S::Protocol>,             // 20 default protocol
    TextLine<&S::LastScanDate>,         // 21 last new-files scan date
    Int<&S::TimesOn>,                   // 22 number of calls
    Int<&S::PageLength>,                // 23 page length
    TextLine<&S::CallInfoLine24>,       // 24 as read
    LongNum<&S::Uploads>,               // 25 total uploads
    LongNum<&S::Downloads>,             // 26 total downloads
    TextLine<&S::CallInfoLine27>,       // 27 as read
    kLocalWord,                         // 28 "LOCAL" for a local caller
    kComPort,                           // 29 COM port name
    TextLine<&S::BirthDate>,            // 30 birth date
    Optional<&S::PortSpeed>,            // 31 DTE speed
    Optional<&S::CallInfoLine32>,       // 32 as read
    kConnect,                           // 33 connection description
    Optional<&S::CallInfoLine34>,       // 34 as read
    kNode,                              // 35 node number
    Optional<&S::CallInfoLine36>,       // 36 as read
};

}  // namespace

void ReadCallinfoBbs() {
  DoorSession& s = Session();
  s.DropFileType = kCallinfoBbs;
  CheckDropFile(s.DropFilePath, kLocation);
  const DropLines lines(s.DropFilePath, kLines, /*trim=*/true, kLocation);
  for (int n = 1; n <= kLines; ++n) kTable[n - 1].read(s, lines[n]);
  s.LocalDisplay = -1;
}

void WriteCallinfoBbs() {
  const DoorSession& s = Session();
  std::vector<std::string> out;
  out.reserve(kLines);
  for (const LineRule& rule : kTable) out.push_back(rule.write(s));
  WriteDropLines(s.DropFilePath, out, kLocation);
}

}  // namespace gatehouse
