// The board's own files behind PCBOARD.SYS and USERS.SYS: PCBOARD.DAT, which
// names the USERS file, and the caller's 400-byte record in that file.
//
// USERS file record (offsets from 0; every byte not listed is written back
// as it was read):
//
//   offset width  contents                        read into          written back from
//    25    24    city                             UserCity, trimmed  UserCity
//    61    13    business/data phone              DataPhone, trimmed DataPhone
//    74    13    home/voice phone                 HomePhone, trimmed HomePhone
//    87     6    last call, YYMMDD                LastCallDate as MM-DD-YY  YYMMDD of it
//    98     1    expert mode                      ExpertMode         ExpertMode
//    99     1    default protocol letter          Protocol           Protocol
//   101     6    last new-files scan              LastScanDate       LastScanDate
//   107     1    security level, a byte           SecurityLevel      SecurityLevel (0..255)
//   108     2    word: number of calls            TimesOn            TimesOn
//   110     1    page length, a byte              PageLength         PageLength (0..255)
//   111     2    word: uploads                    Uploads            its low 16 bits
//   113     2    word: downloads                  Downloads          its low 16 bits
//   123    30    user comment                     UserComment        UserComment
//   185     6    registration expiry, YYMMDD      ExpirationDate     ExpirationDate
//
// With USERS.SYS only the three dates are read from here (the rest comes
// from USERS.SYS); the whole record is written back either way.
#pragma once

#include <array>
#include <cstdint>

#include "dropfile/session.h"

namespace gatehouse {

// Locations in the error log of failures with these files.
inline constexpr int kPcbDatLocation = 51;
inline constexpr int kUsersFileLocation = 52;

using UsersImage = std::array<std::uint8_t, 400>;

// Finds the USERS file: PcbDatPath is the environment variable PCBDAT or,
// when that is empty, PCBOARD.DAT beside the drop file (type PCBOARD.SYS:
// the drop file's name with "DAT" for its last three characters; type
// USERS.SYS: "PCBOARD.DAT" for its last nine). Line 29 of its first 119
// lines becomes UsersPath. Boards other than PCBoard write no PCBOARD.DAT:
// when it, or the USERS file it names, is missing, UsersPath is left empty
// and the call runs from the drop files alone. A PCBOARD.DAT that is there
// but unreadable, or of fewer than 119 lines (DoorError 62 "Input Past
// End"), goes to the error trap at kPcbDatLocation.
void ReadPcbDat();

// Reads record UserRecord of UsersPath into UsersRecord and sets from it the
// fields of the table that DropFileType takes from it. A record the file
// does not hold goes to the error trap at kUsersFileLocation. Without a
// USERS file the last call is "01-01-80" (and, for PCBOARD.SYS, one call).
void ReadUsersRecord();

// UsersRecord with the session's values stored as the table says; a text
// field is stored only when its value changed, its zero bytes as blanks. A
// level or page length outside 0..255 throws DoorError{5,
// kUsersFileLocation}, a word outside -32768..32767 DoorError{6,
// kUsersFileLocation}.
UsersImage UsersRecordToWrite();

// Writes `image` back as record UserRecord of UsersPath, in place and under
// the file's lock, so that other nodes' records are never touched; it
// becomes UsersRecord. Without a USERS file nothing is written.
void WriteUsersRecord(const UsersImage& image);

}  // namespace gatehouse
