// How the door ends: a call that must end unwinds as CallEnd to where the
// call runs, which shuts the door down once; the orderly end unwinds to main
// as ProgramEnd; a runtime failure travels as DoorError to the error trap.
#pragma once

#include <string_view>

namespace gatehouse {

// Thrown by every way out of the door ("ends the program"). main catches it
// and returns 0; destructors on the way restore the terminal and release the
// port.
struct ProgramEnd {};

// Why a call ends before the application is done with it.
enum class CallEndReason {
  kCarrierLost,         // the caller is gone
  kTimeExpired,         // the caller's time is used up
  kKeyboardInactivity,  // no key for longer than the limit
  kSysopExit,           // the sysop's F8
  kDriverNotAnswering,  // the port's driver did not answer, at start-up or on re-opening
  kOldDos,              // the operating system is too old for the door
};

// Thrown by whatever finds that the call must end, after it has told the
// caller and the sysop why; caught where the call runs, which then shuts the
// door down (once) with or without the goodbye lines.
struct CallEnd {
  CallEndReason reason;
  // The goodbye lines go to a caller who is still there and was not turned
  // away before the door started.
  bool Goodbye() const {
    return reason != CallEndReason::kCarrierLost && reason != CallEndReason::kOldDos;
  }
};

// A runtime failure with the door's error code and a location number.
struct DoorError {
  int code = 0;
  int location = 0;
};

// The door's error codes.
namespace err {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscript = 9;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kDeviceIo = 57;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

// The message of an error code; "Undefined error" for codes not in the table.
std::string_view ErrorMessage(int code);

// The error code of a failed system call's errno (ENOENT 53, ENOSPC 61,
// EACCES 70, ENOTDIR 76, ...; anything else 57).
int ErrorCodeFromErrno(int errno_value);

// Throws DoorError{ErrorCodeFromErrno(errno_value), location}.
[[noreturn]] void ThrowErrno(int errno_value, int location = 0);

}  // namespace gatehouse
