// PCBOARD.SYS (drop-file type 1), with PCBOARD.DAT and the caller's record
// in the board's USERS file (dropfile/users_file.h).
//
// PCBOARD.SYS: one record of 128 bytes at the start of the file (a board may
// write a longer file; the bytes after the record are kept). Offsets from 0;
// every byte not listed is written back as it was read. Flags are two
// characters, "-1" for on and " 0" for off; words are little-endian.
//
//   offset width  contents                  read into                   written back from
//     0     2    display flag               LocalDisplay                LocalDisplay
//     2     2    printer flag               PrinterOn                   PrinterOn
//     4     2    page-bell flag             PageBell                    PageBell
//     6     2    caller-alarm flag          CallerAlarm                 CallerAlarm
//     8     1    sysop flag                 SysopFlag, trimmed          SysopFlag
//     9     2    error-corrected flag       ErrorCorrected (1 or 0)     -
//    11     1    graphics, "Y" = colour     GraphicsText "Y"/"N", ColorOn  GraphicsText
//    12     1    node-chat flag             NodeChatFlag                NodeChatFlag
//    13     5    port (DTE) speed           PortSpeed, trimmed          -
//    18     5    connect speed or "LOCAL"   BaudRate, trimmed, upper case  -
//    23     2    word: USERS record number  UserRecord                  -
//    25    15    first name                 FirstName, trimmed          -
//    40    12    password                   Password, trimmed       *   -
//    52     2    word: logon minute of day  LogonMinute                 -
//    54     2    word: minutes used         -                           MinutesUsed
//    56     5    logon time, HH:MM          LogonTime                   -
//    63     2    word: download allowance K DownloadBytesAllowed (x1024)  DownloadBytesAllowed /
//    1024 80     4    language extension         LanguageExt             *   LanguageExt, trimmed *
//    84    25    full name                  UserName, trimmed       *   -
//   109     2    word: minutes left         StartTimeLeft               TimeLeft
//   111     1    node number, a byte        NodeNumber                  -
//   125     1    COM port digit, "0" none   ComPort                     -
//
// Fields marked * are used with PCBOARD.SYS only; with USERS.SYS those come
// from USERS.SYS itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dropfile/session.h"

namespace gatehouse {

// The location in the error log of every failure with PCBOARD.SYS.
inline constexpr int kPcbSysLocation = 50;

using PcbSysImage = std::array<std::uint8_t, 128>;

// The type-1 reader: PCBOARD.SYS at DropFilePath, then PCBOARD.DAT and the
// caller's USERS record (without them the call runs from PCBOARD.SYS
// alone). A missing PCBOARD.SYS goes through CheckDropFile (error 53 at
// kPcbSysLocation); one shorter than its record to the error trap with 62
// "Input Past End". An empty connect speed ends the program at once,
// without a message (ProgramEnd).
void ReadPcboardSys();

// The type-1 writer: the USERS record, then PCBOARD.SYS. Every value is
// checked before either file is touched, so a value out of range (error
// trap) leaves both files as the board wrote them.
void WritePcboardSys();

// Sets the session from PcbSysRecord for `format` (kPcboardSys or
// kUsersSys): the two speeds first, then, unless the connect speed is empty
// (ProgramEnd, no message), the other fields that format reads. A record
// that cannot be a PCBOARD.SYS (flags other than blanks, "-", "0" and "1", a
// logon minute outside the day, control bytes in a name) throws
// DoorError{13 "Type Mismatch", kPcbSysLocation}.
void SetFromPcbSysRecord(DropFormat format);

// Whether the `width` bytes at `offset` can be text: no control bytes but
// the zero bytes boards pad with.
bool HoldsText(std::span<const std::uint8_t> rec, std::size_t offset, std::size_t width);

// PcbSysRecord with the fields `format` writes back stored from the session.
// A word out of range throws DoorError{6, kPcbSysLocation}.
PcbSysImage PcbSysRecordToWrite(DropFormat format);

}  // namespace gatehouse
