// USERS.SYS (drop-file type 2), read with the PCBOARD.SYS beside it, then
// PCBOARD.DAT and the caller's USERS record (dropfile/pcboard_sys.h,
// dropfile/users_file.h).
//
// USERS.SYS: one record of 258 bytes at the start of the file (a board may
// write more after it; those bytes are kept). Words are little-endian 16
// bits, longs 32 bits. "Cleaned" text: every zero byte made a blank, then
// the blanks at both ends removed. Every byte not listed is written back as
// it was read.
//
//   offset width  contents                    read into                 written back from
//    39     1    record-updated byte          -                         1
//    40    26    full name                    UserName, cleaned         -
//    66    25    city                         UserCity, cleaned         -
//    91    13    password                     Password, cleaned         -
//   104    14    business/data phone          DataPhone, blanks trimmed -
//   118    14    home/voice phone             HomePhone, blanks trimmed -
//   134     6    last time on                 -                         the time now, "HH:MM "
//   140     1    expert-mode byte             ExpertMode, "Y" if 1      -
//   141     1    protocol letter              Protocol                  Protocol
//   145     2    word: security level         SecurityLevel             its low 16 bits
//   147     2    word: number of calls        TimesOn                   -
//   149     1    page length, a byte          PageLength                PageLength (0..255)
//   150     2    word: uploads                Uploads                   its low 16 bits
//   152     2    word: downloads              Downloads                 its low 16 bits
//   154     4    long: bytes downloaded today DailyDownloadBytes        DailyDownloadBytes
//   158    31    user comment                 UserComment, cleaned      -
//   220     2    word: elapsed minutes on     ElapsedTimeOn             ElapsedTimeOn + TimeAdjust
//   222     2    word: expiry as a day number -                         day number of
//   ExpirationDate 254     4    long: messages left          MessagesLeft, low 16 bits MessagesLeft
//   (see below)
//
// The messages left are held in 16 bits: a count whose low 16 bits still
// hold the session's value is written back as the board wrote it, so a
// count above 32767 survives the call; a changed one is written
// sign-extended. The expiry word is written only when the USERS file was
// read. The last conference (226), the byte totals (228, 232), the delete
// flag (236) and the messages read (250) are the board's alone.
#pragma once

#include <string>

#include "base/errors.h"

namespace gatehouse {

// The PCBOARD.SYS beside USERS.SYS is missing or too short: the error trap
// at kPcbSysLocation, after start-up has told the sysop on the local screen.
struct PcbSysUnreadable : DoorError {};

// The location in the error log of failures with USERS.SYS itself.
inline constexpr int kUsersSysLocation = 55;

// The type-2 reader. USERS.SYS missing: CheckDropFile (error 53 at
// kUsersSysLocation); shorter than its record: error 62 at
// kUsersSysLocation; control bytes in its names: error 13 there. The
// PCBOARD.SYS beside it missing or shorter than 128 bytes:
// PcbSysUnreadable, at kPcbSysLocation (53 missing, 62 short). An empty
// connect speed there ends the program at once. Without PCBOARD.DAT or the
// USERS file the call runs from the two drop files alone.
void ReadUsersSys();

// The type-2 writer: the USERS record, the PCBOARD.SYS beside USERS.SYS,
// then USERS.SYS. Every value is checked before any file is touched.
void WriteUsersSys();

// The expiry day number of a YYMMDD date (the year 19YY): YY * 36525 / 100
// with the remainder dropped, plus DD, plus the days before month MM (no
// leap day; a month outside 1..12 adds none). "000000" gives 0, "930615"
// 34134. Only its low 16 bits go into the record.
long DayNumber(const std::string& yymmdd);

}  // namespace gatehouse
