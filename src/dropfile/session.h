// The session record: everything the door knows about the current call.
//
// There is exactly one instance per process, reached through Session(). The
// application fills the identity fields, start-up fills the configuration and
// local-mode fields and runs one drop-file reader, the time computation keeps
// the time fields, the sysop keys change level, time and toggles, and shutdown
// runs the writer of the same format.
//
// Types follow the board's own conventions: "int" fields hold 16-bit values
// (-32768..32767; a number read from a board's file beyond that takes the
// nearest value in range), "long" fields 32-bit values. Flags use one of two encodings, fixed per
// field: flag(-1) holds -1 for on and 0 for off, flag(1) holds 1 and 0. Every field starts empty or
// 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fd.h"

namespace gatehouse {

using Long = std::int32_t;

// Drop-file formats, the values of DropFileType.
enum DropFormat : int {
  kNoDropFile = 0,
  kPcboardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallinfoBbs = 4,
  kChainTxt = 5,
  kDorinfoDef = 6,
  kSfdoorsDat = 7,
  kUserinfoDat = 8,
  kGtuserBbs = 9,
  kTribbsSys = 10,
  kDoor32Sys = 11,
};

struct DoorSession {
  // --- Files and formats
  int DropFileType = 0;
  std::string DropFilePath;   // upper case, environment references expanded
  std::string SavedDropPath;  // USERINFO.DAT path while DOOR.SYS beside it is read
  std::string PcbDatPath;
  std::string UsersPath;    // line 29 of PCBOARD.DAT
  std::string BbsSoftware;  // configuration line 2 ("Local" in local mode)
  std::string BoardName;
  std::string SysopFirstName, SysopLastName;
  std::string SysopName;

  // --- Caller
  std::string UserName;
  std::string FirstName;
  std::string LastName;
  std::string UserAlias;
  std::string UserCity;
  std::string Password;
  std::string HomePhone, DataPhone;
  std::string BirthDate;
  int UserRecord = 0;
  Long SecurityLevel = 0;
  std::string ExpertMode;
  std::string Protocol;
  int PageLength = 0;
  std::string UserComment;
  std::string Conference;
  std::string ConferencesJoined;
  std::string ExpirationDate;
  std::string LanguageExt;

  // --- Connection
  int LocalMode = 0;        // flag(1)
  std::string BaudRate;     // connect speed as text, or "LOCAL"
  std::string PortSpeed;    // DTE speed as text
  std::string BaudText;     // DORINFOx.DEF raw speed line
  std::string ComPortText;  // the port as the drop file names it
  int ComPort = 0;          // 1..15; 0 = none
  int NodeNumber = 0;
  int ErrorCorrected = 0;  // encoding of the format it came from (1 or -1)
  std::string ConnectText;
  std::string RecordLockingText;
  // DOOR32.SYS lines 1 and 2: 0 local, 1 serial, 2 telnet; the caller's
  // socket (type 2) or port (type 1).
  int CommType = 0;
  Long CommHandle = 0;

  // --- Terminal and console toggles
  int AnsiOn = 0;   // flag(-1)
  int ColorOn = 0;  // flag(-1)
  std::string GraphicsText;
  int LocalDisplay = 0;   // flag(-1)
  int PrinterOn = 0;      // flag(-1)
  int PageBell = 0;       // flag(-1)
  int CallerAlarm = 0;    // flag(-1)
  std::string SysopFlag;  // " ", "X" or "N"
  std::string NodeChatFlag;
  // The caller's terminal takes UTF-8: the caller's transport converts both
  // ways; everything inside stays code page 437.
  int Utf8On = 0;  // flag(1)
  // The board, the command line (/UTF8, /CP437) or the configuration said
  // which character set the caller has: the ANSI query sends no probe.
  int CharsetGiven = 0;  // flag(1)
  // The caller's window as its telnet client reported it; 0 when it did not.
  int ScreenColumns = 0, ScreenRows = 0;

  // --- Time
  std::string LogonTime;  // HH:MM (SFDOORS.DAT: H:M without leading zeros)
  int LogonMinute = 0;
  Long LogonSeconds = 0;
  int StartTimeLeft = 0;
  int TimeAdjust = 0;  // minutes taken away by the sysop
  int DoorStartMinute = 0;
  int NowMinute = 0;
  int DoorMinutes = 0;
  int TimeLeft = 0;  // never negative
  int MinutesUsed = 0;
  int TimeAllowed = 0;
  int ElapsedTimeOn = 0;
  std::string LastCallDate;  // MM-DD-YY
  std::string LastScanDate;

  // --- Statistics
  int TimesOn = 0;
  Long Uploads = 0, Downloads = 0;
  Long UploadK = 0, DownloadK = 0;
  Long DailyDownloadK = 0;
  Long DailyDownloadLimitK = 0;
  Long DailyDownloadBytes = 0;
  Long DownloadBytesAllowed = 0;
  Long FilesDownloadedToday = 0;
  int MessagesLeft = 0;

  // --- Program identity, set by the application before start-up.
  std::string DoorTitle;
  std::string DoorVersion;

  // --- Framework state
  std::string CommandLine;  // the configuration file's path, upper-cased
  std::string CommandTail;  // the whole tail, upper-cased
  std::string ConfigPath;   // the configuration file's path as the command line gave it
  int LocalCommand = 0;     // flag(1): LOCAL on the command line, a session at the console
  int UseFossil = 0;        // flag(1)
  int IrqNumber = 0;
  int FossilStatus = 0;   // 6484 when the driver answered
  int ChatActive = 0;     // flag(1)
  int HelpLineShown = 0;  // flag(1)
  int LastKeyCode = 0;
  int NoFinalNewLine = 0;          // flag(1)
  int RawEcho = 0;                 // flag(1), one-shot
  int KeyTimeout = 0;              // seconds
  Long LastKeyTime = 0;            // seconds since midnight
  std::int64_t LastReopenMs = -1;  // monotonic ms of the last idle re-open of the port; -1 none
  std::string InputLine;
  int CursorRow = 0, CursorCol = 0;
  std::string CrLf, EscChar, SpaceChar, BackspaceChar;
  // The configuration file stays open from start-up until the application
  // closes it (a board may hold it too, so it is opened for reading only).
  UniqueFd ConfigFile;

  // --- What the board wrote, kept from start-up to write-back so that
  // every line or byte the door does not manage goes back as it was read:
  // the lines of a text drop file (line ends removed, nothing trimmed) and
  // the images of the binary records.
  std::vector<std::string> DropFileLines;
  std::array<std::uint8_t, 128> PcbSysRecord{};
  std::array<std::uint8_t, 400> UsersRecord{};
  std::array<std::uint8_t, 258> UsersSysRecord{};
};

// The one session record of the process.
DoorSession& Session();

// Puts every field back to its start value (empty or 0; the configuration
// file closed), and with it the state of the call kept beside the record: no
// carrier-loss handler, the event disabled, no hang-up signal or window
// change taken. For tests that run several sessions in one process.
void ResetSession();

}  // namespace gatehouse
