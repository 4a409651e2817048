#include "dropfile/userinfo_dat.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dropfile/line_table.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

constexpr int kLines = 19;
constexpr int kLocation = 75;  // the reader's number in the error log

template <int DoorSession::*F>
constexpr LineRule Int = IntLine<kLocation, F>;
template <Long DoorSession::*F>
constexpr LineRule LongNum = LongLine<kLocation, F>;

constexpr LineRule kErrorCorrected{
    [](DoorSession& s, const std::string& v) { s.ErrorCorrected = v == "Y" ? 1 : 0; },
    [](const DoorSession& s) { return std::string(s.ErrorCorrected == 1 ? "Y" : "N"); }};

// Line 6 starts with the logon time as HH:MM; the whole line goes back.
constexpr LineRule kLogonStamp{[](DoorSession& s, const std::string& v) {
                                 s.LogonStamp = v;
                                 s.LogonTime = TrimBlanks(std::string_view(v).substr(0, 5));
                                 s.LogonMinute = HhMmToMinutes(s.LogonTime, kLocation);
                               },
                               [](const DoorSession& s) { return s.LogonStamp; }};

// Minutes left: read as the start value, written as what is left now.
constexpr LineRule kMinutesLeft{
    [](DoorSession& s, const std::string& v) { s.StartTimeLeft = ToInt(v, kLocation); },
    [](const DoorSession& s) { return Decimal(s.TimeLeft); }};

constexpr LineRule kLastScanDate{[](DoorSession& s, const std::string& v) { s.LastScanDate = v; },
                                 [](const DoorSession& s) { return TrimBlanks(s.LastScanDate); }};

using S = DoorSession;

// Lines 1 to 19, in file order.
constexpr std::array<LineRule, kLines> kTable = {
    TextLine<&S::UserName>,         // 1  full name
    TextLine<&S::BaudRate>,         // 2  connect speed
    TextLine<&S::CallInfoLine27>,   // 3  as read
    TextLine<&S::AnsiNgText>,       // 4  as read
    kErrorCorrected,                // 5  error-correcting connection
    kLogonStamp,                    // 6  logon time
    TextLine<&S::CallInfoLine10>,   // 7  as read
    kMinutesLeft,                   // 8  minutes left
    TextLine<&S::UserInfoLine9>,    // 9  as read
    Int<&S::LastConferenceNumber>,  // 10 a number
    Int<&S::UserInfoLine11>,        // 11 a number
    TextLine<&S::UserInfoLine12>,   // 12 as read
    Int<&S::UserInfoLine13>,        // 13 a number
    TextLine<&S::CallInfoLine36>,   // 14 as read
    TextLine<&S::UserAlias>,        // 15 alias
    TextLine<&S::UserInfoLine16>,   // 16 as read
    LongNum<&S::UserInfoLine17>,    // 17 a number
    LongNum<&S::UserInfoLine18>,    // 18 a number
    kLastScanDate,                  // 19 last new-files scan date
};

}  // namespace

void ReadUserinfoDat() {
  DoorSession& s = Session();
  s.DropFileType = kUserinfoDat;
  CheckDropFile(s.DropFilePath, kLocation);
  const DropLines lines(s.DropFilePath, kLines, /*trim=*/true, kLocation);
  for (int n = 1; n <= kLines; ++n) kTable[n - 1].read(s, lines[n]);
}

void WriteUserinfoDat() {
  const DoorSession& s = Session();
  std::vector<std::string> out;
  out.reserve(kLines);
  for (const LineRule& rule : kTable) out.push_back(rule.write(s));
  WriteDropLines(s.DropFilePath, out, kLocation);
}

}  // namespace gatehouse
