#include "dropfile/tribbs_sys.h"

#include <array>
#include <string>
#include <vector>

#include "dropfile/line_table.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

constexpr int kLines = 18;
constexpr int kLocation = 73;  // the reader's number in the error log

// A line whose surrounding blanks are dropped on reading.
template <std::string DoorSession::*F>
constexpr LineRule Trimmed{[](DoorSession& s, const std::string& v) { s.*F = TrimBlanks(v); },
                           [](const DoorSession& s) { return s.*F; }};

template <int DoorSession::*F>
constexpr LineRule Int = IntLine<kLocation, F>;
template <Long DoorSession::*F>
constexpr LineRule LongNum = LongLine<kLocation, F>;

// A flag(-1) field: on when the trimmed line is "Y"; written "Y" or "N".
template <int DoorSession::*F>
constexpr LineRule YesNo{
    [](DoorSession& s, const std::string& v) { s.*F = TrimBlanks(v) == "Y" ? -1 : 0; },
    [](const DoorSession& s) { return std::string(s.*F == -1 ? "Y" : "N"); }};

constexpr LineRule kName{[](DoorSession& s, const std::string& v) {
                           s.UserName = v;
                           const std::size_t blank = v.find(' ');
                           if (blank != std::string::npos) s.FirstName = v.substr(0, blank);
                         },
                         [](const DoorSession& s) { return s.UserName; }};

// Minutes left: read as the start value, written as what is left now.
constexpr LineRule kMinutesLeft{
    [](DoorSession& s, const std::string& v) { s.StartTimeLeft = ToInt(v, kLocation); },
    [](const DoorSession& s) { return Decimal(s.TimeLeft); }};

// Line 13: the connect speed, "0" for a caller at the board's console.
constexpr LineRule kSpeed{
    [](DoorSession& s, const std::string& v) { s.BaudRate = v == "0" ? "LOCAL" : v; },
    [](const DoorSession& s) { return s.BaudRate == "LOCAL" ? std::string("0") : s.BaudRate; }};

// Line 14: the port speed, "0" for the same as the connect speed.
constexpr LineRule kPortSpeed{
    [](DoorSession& s, const std::string& v) { s.PortSpeed = v == "0" ? s.BaudRate : v; },
    [](const DoorSession& s) { return s.PortSpeed == "LOCAL" ? std::string("0") : s.PortSpeed; }};

using S = DoorSession;

// Lines 1 to 18, in file order.
constexpr std::array<LineRule, kLines> kTable = {
    Int<&S::UserRecord>,         // 1  user record number
    kName,                       // 2  full name
    TextLine<&S::Password>,      // 3  password
    LongNum<&S::SecurityLevel>,  // 4  security level
    Trimmed<&S::ExpertMode>,     // 5  expert mode
    YesNo<&S::AnsiOn>,           // 6  ANSI
    kMinutesLeft,                // 7  minutes left
    TextLine<&S::HomePhone>,     // 8  phone
    TextLine<&S::UserCity>,      // 9  city
    TextLine<&S::BirthDate>,     // 10 birth date
    Int<&S::NodeNumber>,         // 11 node number
    Int<&S::ComPort>,            // 12 COM port number
    kSpeed,                      // 13 connect speed
    kPortSpeed,                  // 14 port speed
    TextLine<&S::TribbsLine15>,  // 15 as read
    YesNo<&S::ErrorCorrected>,   // 16 error-correcting connection
    TextLine<&S::BoardName>,     // 17 board name
    Trimmed<&S::SysopName>,      // 18 sysop's name
};

}  // namespace

void ReadTribbsSys() {
  DoorSession& s = Session();
  s.DropFileType = kTribbsSys;
  CheckDropFile(s.DropFilePath, kLocation);
  const DropLines lines(s.DropFilePath, kLines, /*trim=*/false, kLocation);
  for (int n = 1; n <= kLines; ++n) kTable[n - 1].read(s, lines[n]);
  s.LocalDisplay = -1;
  s.LogonTime = TimeNowHhMm();
  s.LogonMinute = HhMmToMinutes(s.LogonTime, kLocation);
  s.TimesOn = 1;
  s.LastCallDate = "01-01-80";
}

void WriteTribbsSys() {
  const DoorSession& s = Session();
  std::vector<std::string> out;
  out.reserve(kLines);
  for (const LineRule& rule : kTable) out.push_back(rule.write(s));
  WriteDropLines(s.DropFilePath, out, kLocation);
}

}  // namespace gatehouse
