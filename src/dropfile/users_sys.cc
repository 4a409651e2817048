#include "dropfile/users_sys.h"

#include <array>
#include <cstdint>
#include <utility>

#include "base/errors.h"
#include "dropfile/binary_record.h"
#include "dropfile/pcboard_sys.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"
#include "dropfile/users_file.h"
#include "platform/platform.h"

namespace gatehouse {

namespace {

constexpr int kLoc = kUsersSysLocation;
constexpr std::size_t kUsersSysName = 9;  // "USERS.SYS" at the end of the path

using UsersSysImage = std::array<std::uint8_t, 258>;

std::string Cleaned(std::string text) { return TrimBlanks(ZerosAsBlanks(std::move(text))); }

// How one field of the record is read into the session and stored back.
struct UsersSysField {
  void (*read)(DoorSession&, ConstRecord);    // nullptr: not read
  void (*write)(const DoorSession&, Record);  // nullptr: not written back
};

template <std::size_t Offset, std::size_t Width, std::string DoorSession::*F>
constexpr UsersSysField CleanText{
    [](DoorSession& s, ConstRecord r) { s.*F = Cleaned(GetText(r, Offset, Width)); }, nullptr};

// Zero bytes in a phone number are kept; only blanks are trimmed.
template <std::size_t Offset, std::string DoorSession::*F>
constexpr UsersSysField Phone{
    [](DoorSession& s, ConstRecord r) { s.*F = TrimBlanks(GetText(r, Offset, 14)); }, nullptr};

// A word read sign-extended and written back as the low 16 bits.
template <std::size_t Offset, auto F>
constexpr UsersSysField LowWord{
    [](DoorSession& s, ConstRecord r) { s.*F = GetWord(r, Offset); },
    [](const DoorSession& s, Record r) { PutLowWord(r, Offset, s.*F); }};

template <std::size_t Offset, int DoorSession::*F>
constexpr UsersSysField Byte{
    [](DoorSession& s, ConstRecord r) { s.*F = GetByte(r, Offset); },
    [](const DoorSession& s, Record r) { PutByte(r, Offset, s.*F, kLoc); }};

template <std::size_t Offset, Long DoorSession::*F>
constexpr UsersSysField LongNum{[](DoorSession& s, ConstRecord r) { s.*F = GetLong(r, Offset); },
                                [](const DoorSession& s, Record r) { PutLong(r, Offset, s.*F); }};

// A long of which the session holds the low 16 bits. While those still
// match, the board's four bytes stay as they are.
template <std::size_t Offset, int DoorSession::*F>
constexpr UsersSysField Count16{
    [](DoorSession& s, ConstRecord r) {
      s.*F = static_cast<std::int16_t>(static_cast<std::uint32_t>(GetLong(r, Offset)) & 0xffff);
    },
    [](const DoorSession& s, Record r) {
      const auto low =
          static_cast<std::int16_t>(static_cast<std::uint32_t>(GetLong(r, Offset)) & 0xffff);
      if (low != s.*F) PutLong(r, Offset, s.*F);
    }};

constexpr UsersSysField kUpdated{nullptr,
                                 [](const DoorSession&, Record r) { PutByte(r, 39, 1, kLoc); }};

constexpr UsersSysField kLastTimeOn{
    nullptr, [](const DoorSession&, Record r) { PutText(r, 134, 6, TimeNowHhMm() + " "); }};

constexpr UsersSysField kExpert{
    [](DoorSession& s, ConstRecord r) { s.ExpertMode = GetByte(r, 140) == 1 ? "Y" : "N"; },
    nullptr};

constexpr UsersSysField kProtocol{
    [](DoorSession& s, ConstRecord r) { s.Protocol = GetText(r, 141, 1); },
    [](const DoorSession& s, Record r) { PutText(r, 141, 1, s.Protocol); }};

constexpr UsersSysField kTimesOn{[](DoorSession& s, ConstRecord r) { s.TimesOn = GetWord(r, 147); },
                                 nullptr};

constexpr UsersSysField kElapsed{
    [](DoorSession& s, ConstRecord r) { s.ElapsedTimeOn = GetWord(r, 220); },
    [](const DoorSession& s, Record r) {
      PutWord(r, 220, static_cast<long>(s.ElapsedTimeOn) + s.TimeAdjust, kLoc);
    }};

// The expiry comes from the USERS file: without one the board's word stays.
constexpr UsersSysField kExpiry{nullptr, [](const DoorSession& s, Record r) {
                                  if (!s.UsersPath.empty())
                                    PutLowWord(r, 222, DayNumber(s.ExpirationDate));
                                }};

using S = DoorSession;

// In record order.
constexpr UsersSysField kTable[] = {
    kUpdated,                              // 39 record updated
    CleanText<40, 26, &S::UserName>,       // full name
    CleanText<66, 25, &S::UserCity>,       // city
    CleanText<91, 13, &S::Password>,       // password
    Phone<104, &S::DataPhone>,             // business/data phone
    Phone<118, &S::HomePhone>,             // home/voice phone
    kLastTimeOn,                           // 134 last time on
    kExpert,                               // 140 expert mode
    kProtocol,                             // 141 protocol
    LowWord<145, &S::SecurityLevel>,       // security level
    kTimesOn,                              // 147 number of calls
    Byte<149, &S::PageLength>,             // page length
    LowWord<150, &S::Uploads>,             // uploads
    LowWord<152, &S::Downloads>,           // downloads
    LongNum<154, &S::DailyDownloadBytes>,  // bytes downloaded today
    CleanText<158, 31, &S::UserComment>,   // user comment
    kElapsed,                              // 220 elapsed time on
    kExpiry,                               // 222 expiry day number
    Count16<254, &S::MessagesLeft>,        // messages left
};

std::string PcbSysBeside(const std::string& users_sys_path) {
  const std::size_t keep =
      users_sys_path.size() >= kUsersSysName ? users_sys_path.size() - kUsersSysName : 0;
  return users_sys_path.substr(0, keep) + "PCBOARD.SYS";
}

// PCBOARD.SYS into PcbSysRecord. A file that cannot be read, or is too
// short for the record, goes to the error trap at kPcbSysLocation as
// PcbSysUnreadable: 62 "Input Past End" for a short file, the code of the
// failure otherwise (53 for a missing one).
void ReadPcbSysBeside(const std::string& path) {
  DoorSession& s = Session();
  DoorError failure{err::kInputPastEnd, kPcbSysLocation};
  try {
    if (ReadLeadingRecord(path, s.PcbSysRecord, kPcbSysLocation)) return;
  } catch (const DoorError& e) {
    failure = e;
  }
  throw PcbSysUnreadable{failure};
}

}  // namespace

long DayNumber(const std::string& yymmdd) {
  static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const std::string padded = yymmdd + std::string(6, ' ');
  const long years = ToInt(padded.substr(0, 2));
  const int month = ToInt(padded.substr(2, 2));
  const int day = ToInt(padded.substr(4, 2));
  long n = years * 36525 / 100 + day;
  if (month >= 1 && month <= 12) n += kDaysBefore[month - 1];
  return n;
}

void ReadUsersSys() {
  DoorSession& s = Session();
  s.DropFileType = kUsersSys;
  CheckDropFile(s.DropFilePath, kLoc);
  ReadPcbSysBeside(PcbSysBeside(s.DropFilePath));
  SetFromPcbSysRecord(kUsersSys);
  ReadPcbDat();
  ReadUsersRecord();
  if (!ReadLeadingRecord(s.DropFilePath, s.UsersSysRecord, kLoc)) {
    throw DoorError{err::kInputPastEnd, kLoc};
  }
  // A record whose names hold control bytes is no USERS.SYS: refused before
  // the call starts, so nothing is written over it.
  const ConstRecord r = s.UsersSysRecord;
  if (!HoldsText(r, 40, 26) || !HoldsText(r, 66, 25) || !HoldsText(r, 91, 13)) {
    throw DoorError{err::kTypeMismatch, kLoc};
  }
  for (const UsersSysField& f : kTable) {
    if (f.read != nullptr) f.read(s, s.UsersSysRecord);
  }
}

void WriteUsersSys() {
  DoorSession& s = Session();
  const UsersImage users = UsersRecordToWrite();
  const PcbSysImage pcb = PcbSysRecordToWrite(kUsersSys);
  UsersSysImage users_sys = s.UsersSysRecord;
  for (const UsersSysField& f : kTable) {
    if (f.write != nullptr) f.write(s, users_sys);
  }
  WriteUsersRecord(users);
  WriteLeadingRecord(PcbSysBeside(s.DropFilePath), pcb, kPcbSysLocation);
  s.PcbSysRecord = pcb;
  WriteLeadingRecord(s.DropFilePath, users_sys, kLoc);
  s.UsersSysRecord = users_sys;
}

}  // namespace gatehouse
