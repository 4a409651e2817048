#include "dropfile/users_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "dropfile/binary_record.h"
#include "dropfile/textfile.h"
#include "platform/dos_path.h"

namespace gatehouse {

namespace {

constexpr int kPcbDatLines = 119;
constexpr int kUsersPathLine = 29;
constexpr int kLoc = kUsersFileLocation;

// Characters `from` (1-based) to `from + count - 1` of `text`; what the text
// does not have is left out.
std::string Mid(const std::string& text, std::size_t from, std::size_t count) {
  return from - 1 < text.size() ? text.substr(from - 1, count) : std::string();
}

// How one field of the record is read into the session and stored back.
struct UsersField {
  bool read_with_users_sys;  // USERS.SYS takes this one from here too
  void (*read)(DoorSession&, ConstRecord);
  void (*write)(const DoorSession&, Record);
};

// Text fields are stored only when the session's value is not what the
// record already says, so that a field the door did not change keeps its
// bytes.
template <std::size_t Offset, std::size_t Width, std::string DoorSession::*F>
constexpr UsersField Trimmed{
    false, [](DoorSession& s, ConstRecord r) { s.*F = TrimBlanks(GetText(r, Offset, Width)); },
    [](const DoorSession& s, Record r) {
      if (TrimBlanks(GetText(r, Offset, Width)) != s.*F)
        PutText(r, Offset, Width, ZerosAsBlanks(s.*F));
    }};

template <std::size_t Offset, std::size_t Width, std::string DoorSession::*F, bool WithUsersSys>
constexpr UsersField AsItIs{WithUsersSys,
                            [](DoorSession& s, ConstRecord r) { s.*F = GetText(r, Offset, Width); },
                            [](const DoorSession& s, Record r) {
                              if (GetText(r, Offset, Width) != s.*F)
                                PutText(r, Offset, Width, ZerosAsBlanks(s.*F));
                            }};

template <std::size_t Offset, auto F>
constexpr UsersField Byte{false, [](DoorSession& s, ConstRecord r) { s.*F = GetByte(r, Offset); },
                          [](const DoorSession& s, Record r) { PutByte(r, Offset, s.*F, kLoc); }};

template <std::size_t Offset, int DoorSession::*F>
constexpr UsersField Word{false, [](DoorSession& s, ConstRecord r) { s.*F = GetWord(r, Offset); },
                          [](const DoorSession& s, Record r) { PutWord(r, Offset, s.*F, kLoc); }};

// A count the board keeps in a word: written back as its low 16 bits.
template <std::size_t Offset, Long DoorSession::*F>
constexpr UsersField Count{false, [](DoorSession& s, ConstRecord r) { s.*F = GetWord(r, Offset); },
                           [](const DoorSession& s, Record r) { PutLowWord(r, Offset, s.*F); }};

// The last call: YYMMDD in the record, MM-DD-YY in the session.
constexpr UsersField kLastCall{true,
                               [](DoorSession& s, ConstRecord r) {
                                 const std::string d = GetText(r, 87, 6);
                                 s.LastCallDate =
                                     d.substr(2, 2) + "-" + d.substr(4, 2) + "-" + d.substr(0, 2);
                               },
                               [](const DoorSession& s, Record r) {
                                 const std::string& d = s.LastCallDate;
                                 PutText(r, 87, 6, Mid(d, 7, 2) + Mid(d, 1, 2) + Mid(d, 4, 2));
                               }};

using S = DoorSession;

constexpr UsersField kTable[] = {
    Trimmed<25, 24, &S::UserCity>,             // city
    Trimmed<61, 13, &S::DataPhone>,            // business/data phone
    Trimmed<74, 13, &S::HomePhone>,            // home/voice phone
    kLastCall,                                 // last call
    AsItIs<98, 1, &S::ExpertMode, false>,      // expert mode
    AsItIs<99, 1, &S::Protocol, false>,        // default protocol
    AsItIs<101, 6, &S::LastScanDate, true>,    // last new-files scan
    Byte<107, &S::SecurityLevel>,              // security level
    Word<108, &S::TimesOn>,                    // number of calls
    Byte<110, &S::PageLength>,                 // page length
    Count<111, &S::Uploads>,                   // uploads
    Count<113, &S::Downloads>,                 // downloads
    AsItIs<123, 30, &S::UserComment, false>,   // user comment
    AsItIs<185, 6, &S::ExpirationDate, true>,  // registration expiry
};

std::string PcbDatBesideDropFile(const DoorSession& s) {
  if (s.DropFileType == kUsersSys) {
    const std::size_t keep = s.DropFilePath.size() >= 9 ? s.DropFilePath.size() - 9 : 0;
    return s.DropFilePath.substr(0, keep) + "PCBOARD.DAT";
  }
  const std::string path = TrimBlanks(s.DropFilePath);
  return path.substr(0, path.size() >= 3 ? path.size() - 3 : 0) + "DAT";
}

// Whether the DOS name `path` names nothing at all (a file that is there
// but cannot be read is not missing: opening it reports why).
bool Missing(const std::string& path) {
  struct stat st {};
  if (::stat(ResolveDosPath(path).c_str(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace

void ReadPcbDat() {
  DoorSession& s = Session();
  s.UsersPath.clear();
  const char* env = std::getenv("PCBDAT");
  s.PcbDatPath = env != nullptr ? env : "";
  if (s.PcbDatPath.empty()) s.PcbDatPath = PcbDatBesideDropFile(s);
  if (Missing(s.PcbDatPath)) return;
  const DropLines lines(s.PcbDatPath, kPcbDatLines, /*trim=*/true, kPcbDatLocation);
  if (lines.count() < kPcbDatLines) throw DoorError{err::kInputPastEnd, kPcbDatLocation};
  if (!Missing(lines[kUsersPathLine])) s.UsersPath = lines[kUsersPathLine];
}

void ReadUsersRecord() {
  DoorSession& s = Session();
  if (s.UsersPath.empty()) {
    // No USERS record: what it would tell, the formats without one default.
    s.LastCallDate = "01-01-80";
    if (s.DropFileType == kPcboardSys) s.TimesOn = 1;
    return;
  }
  ReadNumberedRecord(s.UsersPath, s.UserRecord, s.UsersRecord, kLoc);
  const bool users_sys = s.DropFileType == kUsersSys;
  for (const UsersField& f : kTable) {
    if (!users_sys || f.read_with_users_sys) f.read(s, s.UsersRecord);
  }
}

UsersImage UsersRecordToWrite() {
  const DoorSession& s = Session();
  UsersImage image = s.UsersRecord;
  if (s.UsersPath.empty()) return image;
  for (const UsersField& f : kTable) f.write(s, image);
  return image;
}

void WriteUsersRecord(const UsersImage& image) {
  DoorSession& s = Session();
  if (s.UsersPath.empty()) return;
  WriteNumberedRecord(s.UsersPath, s.UserRecord, image, kLoc);
  s.UsersRecord = image;
}

}  // namespace gatehouse
