#include "dropfile/pcboard_sys.h"

#include <string>

#include "base/errors.h"
#include "dropfile/binary_record.h"
#include "dropfile/textfile.h"
#include "dropfile/users_file.h"

namespace gatehouse {

namespace {

constexpr int kLoc = kPcbSysLocation;

// How one field of the record is read into the session and stored back.
struct PcbField {
  bool pcboard_sys_only;                      // USERS.SYS has its own
  void (*read)(DoorSession&, ConstRecord);    // nullptr: not read
  void (*write)(const DoorSession&, Record);  // nullptr: not written back
};

// A flag(-1) field kept as "-1" or " 0".
template <std::size_t Offset, int DoorSession::*F>
constexpr PcbField Flag{
    false, [](DoorSession& s, ConstRecord r) { s.*F = GetText(r, Offset, 2) == "-1" ? -1 : 0; },
    [](const DoorSession& s, Record r) { PutText(r, Offset, 2, WithSignSpace(s.*F)); }};

template <std::size_t Offset, std::size_t Width, std::string DoorSession::*F, bool Only = false>
constexpr PcbField Trimmed{
    Only, [](DoorSession& s, ConstRecord r) { s.*F = TrimBlanks(GetText(r, Offset, Width)); },
    nullptr};

template <std::size_t Offset, std::size_t Width, std::string DoorSession::*F>
constexpr PcbField AsItIs{
    false, [](DoorSession& s, ConstRecord r) { s.*F = GetText(r, Offset, Width); }, nullptr};

template <std::size_t Offset, int DoorSession::*F>
constexpr PcbField WordIn{false, [](DoorSession& s, ConstRecord r) { s.*F = GetWord(r, Offset); },
                          nullptr};

constexpr PcbField kSysop{
    false, [](DoorSession& s, ConstRecord r) { s.SysopFlag = TrimBlanks(GetText(r, 8, 1)); },
    [](const DoorSession& s, Record r) { PutText(r, 8, 1, s.SysopFlag); }};

constexpr PcbField kErrorCorrected{
    false,
    [](DoorSession& s, ConstRecord r) { s.ErrorCorrected = GetText(r, 9, 2) == "-1" ? 1 : 0; },
    nullptr};

// Any byte but "Y" is a caller without colour, written back as "N".
constexpr PcbField kGraphics{
    false,
    [](DoorSession& s, ConstRecord r) {
      const bool colour = GetByte(r, 11) == 'Y';
      s.GraphicsText = colour ? "Y" : "N";
      s.ColorOn = colour ? -1 : 0;
    },
    [](const DoorSession& s, Record r) { PutText(r, 11, 1, s.GraphicsText); }};

constexpr PcbField kNodeChat{
    false, [](DoorSession& s, ConstRecord r) { s.NodeChatFlag = GetText(r, 12, 1); },
    [](const DoorSession& s, Record r) { PutText(r, 12, 1, s.NodeChatFlag); }};

constexpr PcbField kMinutesUsed{
    false, nullptr, [](const DoorSession& s, Record r) { PutWord(r, 54, s.MinutesUsed, kLoc); }};

constexpr PcbField kAllowance{
    false, [](DoorSession& s, ConstRecord r) { s.DownloadBytesAllowed = GetWord(r, 63) * 1024; },
    [](const DoorSession& s, Record r) { PutWord(r, 63, s.DownloadBytesAllowed / 1024, kLoc); }};

constexpr PcbField kLanguage{
    true, [](DoorSession& s, ConstRecord r) { s.LanguageExt = GetText(r, 80, 4); },
    [](const DoorSession& s, Record r) { PutText(r, 80, 4, TrimBlanks(s.LanguageExt)); }};

constexpr PcbField kMinutesLeft{
    false, [](DoorSession& s, ConstRecord r) { s.StartTimeLeft = GetWord(r, 109); },
    [](const DoorSession& s, Record r) { PutWord(r, 109, s.TimeLeft, kLoc); }};

constexpr PcbField kNode{
    false, [](DoorSession& s, ConstRecord r) { s.NodeNumber = GetByte(r, 111); }, nullptr};

constexpr PcbField kComPort{false,
                            [](DoorSession& s, ConstRecord r) {
                              const int c = GetByte(r, 125);
                              s.ComPort = c >= '0' && c <= '9' ? c - '0' : 0;
                            },
                            nullptr};

using S = DoorSession;

// In record order; the two speeds (offsets 13 and 18) are read first, apart.
constexpr PcbField kTable[] = {
    Flag<0, &S::LocalDisplay>,            // display
    Flag<2, &S::PrinterOn>,               // printer
    Flag<4, &S::PageBell>,                // page bell
    Flag<6, &S::CallerAlarm>,             // caller alarm
    kSysop,                               // 8 sysop flag
    kErrorCorrected,                      // 9 error-corrected
    kGraphics,                            // 11 graphics
    kNodeChat,                            // 12 node chat
    WordIn<23, &S::UserRecord>,           // USERS record number
    Trimmed<25, 15, &S::FirstName>,       // first name
    Trimmed<40, 12, &S::Password, true>,  // password
    WordIn<52, &S::LogonMinute>,          // logon minute
    kMinutesUsed,                         // 54 minutes used
    AsItIs<56, 5, &S::LogonTime>,         // logon time
    kAllowance,                           // 63 download allowance
    kLanguage,                            // 80 language extension
    Trimmed<84, 25, &S::UserName, true>,  // full name
    kMinutesLeft,                         // 109 minutes left
    kNode,                                // 111 node number
    kComPort,                             // 125 COM port
};

// A two-character flag as boards write it: "-1", " 0" and the like.
bool IsFlag(ConstRecord r, std::size_t offset) {
  for (std::size_t i = offset; i < offset + 2; ++i) {
    const int c = GetByte(r, i);
    if (c != ' ' && c != '-' && c != '0' && c != '1') return false;
  }
  return true;
}

}  // namespace

bool HoldsText(ConstRecord r, std::size_t offset, std::size_t width) {
  for (std::size_t i = offset; i < offset + width; ++i) {
    const int c = GetByte(r, i);
    if (c != 0 && (c < 32 || c == 127)) return false;
  }
  return true;
}

void SetFromPcbSysRecord(DropFormat format) {
  DoorSession& s = Session();
  const ConstRecord r = s.PcbSysRecord;
  // Bytes that cannot be a PCBOARD.SYS are refused before the call starts,
  // so that nothing is ever written over them.
  const int logon_minute = GetWord(r, 52);
  const bool flags = IsFlag(r, 0) && IsFlag(r, 2) && IsFlag(r, 4) && IsFlag(r, 6) && IsFlag(r, 9);
  if (!flags || logon_minute < 0 || logon_minute >= 1440 || !HoldsText(r, 25, 15) ||
      !HoldsText(r, 84, 25)) {
    throw DoorError{err::kTypeMismatch, kLoc};
  }
  s.BaudRate = UpperCase(TrimBlanks(GetText(r, 18, 5)));
  s.PortSpeed = TrimBlanks(GetText(r, 13, 5));
  if (s.BaudRate.empty()) throw ProgramEnd{};
  for (const PcbField& f : kTable) {
    if (f.read != nullptr && (format == kPcboardSys || !f.pcboard_sys_only)) f.read(s, r);
  }
}

PcbSysImage PcbSysRecordToWrite(DropFormat format) {
  const DoorSession& s = Session();
  PcbSysImage image = s.PcbSysRecord;
  for (const PcbField& f : kTable) {
    if (f.write != nullptr && (format == kPcboardSys || !f.pcboard_sys_only)) f.write(s, image);
  }
  return image;
}

void ReadPcboardSys() {
  DoorSession& s = Session();
  s.DropFileType = kPcboardSys;
  CheckDropFile(s.DropFilePath, kLoc);
  if (!ReadLeadingRecord(s.DropFilePath, s.PcbSysRecord, kLoc)) {
    throw DoorError{err::kInputPastEnd, kLoc};
  }
  SetFromPcbSysRecord(kPcboardSys);
  ReadPcbDat();
  ReadUsersRecord();
}

void WritePcboardSys() {
  DoorSession& s = Session();
  const UsersImage users = UsersRecordToWrite();
  const PcbSysImage pcb = PcbSysRecordToWrite(kPcboardSys);
  WriteUsersRecord(users);
  WriteLeadingRecord(s.DropFilePath, pcb, kLoc);
  s.PcbSysRecord = pcb;
}

}  // namespace gatehouse
