#include "dropfile/dorinfo_def.h"

#include <array>
#include <string>
#include <vector>

#include "dropfile/line_table.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

constexpr int kLines = 13;
constexpr int kLocation = 40;  // the reader's number in the error log

// Line 4: the port as the board names it. A port outside 1..15 makes the call
// local; this runs after line 5 has set BaudRate. A local call is written
// back as COM0, whatever the line held.
constexpr LineRule kComPort{
    [](DoorSession& s, const std::string& v) {
      s.ComPortText = v;
      s.ComPort = PortNumber(v, kLocation);
      if (s.ComPort < 1 || s.ComPort > 15) {
        s.ComPort = 0;
        s.BaudRate = "LOCAL";
      }
    },
    [](const DoorSession& s) { return s.LocalMode == 1 ? std::string("COM0") : s.ComPortText; }};

// Line 5: "speed settings", as "2400 BAUD,N,8,1". Without a blank the line
// names no speed and BaudRate is left as it was.
constexpr LineRule kSpeed{[](DoorSession& s, const std::string& v) {
                            s.BaudText = v;
                            const std::size_t blank = v.find(' ');
                            if (blank != std::string::npos) s.BaudRate = v.substr(0, blank);
                          },
                          [](const DoorSession& s) { return s.BaudText; }};

// Line 10: "0" is a caller without graphics, anything else has colour.
constexpr LineRule kGraphics{[](DoorSession& s, const std::string& v) {
                               s.GraphicsText = v;
                               s.ColorOn = v == "0" ? 0 : -1;
                             },
                             [](const DoorSession& s) { return s.GraphicsText; }};

constexpr LineRule kSecurityLevel{
    [](DoorSession& s, const std::string& v) { s.SecurityLevel = ToLong(v, kLocation); },
    [](const DoorSession& s) { return WithSignSpace(s.SecurityLevel); }};

// Minutes left: read as the start value, written as what is left now.
constexpr LineRule kMinutesLeft{
    [](DoorSession& s, const std::string& v) { s.StartTimeLeft = ToInt(v, kLocation); },
    [](const DoorSession& s) { return WithSignSpace(s.TimeLeft); }};

using S = DoorSession;

// Lines 1 to 13, in file order.
constexpr std::array<LineRule, kLines> kTable = {
    TextLine<&S::BoardName>,          // 1  board name
    TextLine<&S::SysopFirstNameBbs>,  // 2  sysop's first name
    TextLine<&S::SysopLastNameBbs>,   // 3  sysop's last name
    kComPort,                         // 4  COM port name
    kSpeed,                           // 5  speed line
    TextLine<&S::RecordLockingText>,  // 6  as read
    TextLine<&S::FirstName>,          // 7  caller's first name
    TextLine<&S::LastName>,           // 8  caller's last name
    TextLine<&S::UserCity>,           // 9  city
    kGraphics,                        // 10 graphics
    kSecurityLevel,                   // 11 security level
    kMinutesLeft,                     // 12 minutes left
    TextLine<&S::FossilLine>,         // 13 optional last line
};

// The node: the x of DORINFOx.DEF, the 8th of the last 12 characters of the
// path; 1 when that is no digit or 0.
int NodeOfName(const std::string& path) {
  const std::string last12 = path.size() > 12 ? path.substr(path.size() - 12) : path;
  const int node = last12.size() >= 8 ? ToInt(last12.substr(7, 1), kLocation) : 0;
  return node < 1 ? 1 : node;
}

}  // namespace

void ReadDorinfoDef() {
  DoorSession& s = Session();
  s.DropFileType = kDorinfoDef;
  CheckDropFile(s.DropFilePath, kLocation);
  const DropLines lines(s.DropFilePath, kLines, /*trim=*/true, kLocation);
  // The speed first: the port check of line 4 may override it with "LOCAL".
  for (int n = 1; n <= 3; ++n) kTable[n - 1].read(s, lines[n]);
  kTable[4].read(s, lines[5]);
  kTable[3].read(s, lines[4]);
  for (int n = 6; n <= kLines; ++n) kTable[n - 1].read(s, lines[n]);

  s.UserName = s.FirstName + " " + s.LastName;
  s.NodeNumber = NodeOfName(s.DropFilePath);
  s.LocalDisplay = -1;
  s.PortSpeed = s.BaudRate;
  s.LogonTime = TimeNowHhMm();
  s.LogonMinute = HhMmToMinutes(s.LogonTime, kLocation);
  s.TimesOn = 1;
  s.LastCallDate = "01-01-80";
}

void WriteDorinfoDef() {
  const DoorSession& s = Session();
  // Line 13 only when the board wrote one.
  const int last = s.FossilLine.empty() ? kLines - 1 : kLines;
  std::vector<std::string> out;
  out.reserve(last);
  for (int n = 1; n <= last; ++n) out.push_back(kTable[n - 1].write(s));
  WriteDropLines(s.DropFilePath, out, kLocation);
}

}  // namespace gatehouse
